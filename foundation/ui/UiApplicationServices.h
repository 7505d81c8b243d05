#pragma once
// The application services of the program with its user interface, for the layers below it: the
// application title of the forms, and "!!" texts in the current language of the language
// libraries.

#include "foundation/base/ApplicationContext.h"

// Start-up step of this unit: the context's application services become the user interface's
// (after the translation and the form units).
void InitializeUiApplicationServices(ApplicationContext& context);
