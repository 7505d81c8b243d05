#pragma once
// The application services of the program with its user interface, for the layers below it: the
// application title of the forms, and "!!" texts in the current language of the language
// libraries.

// Start-up step of this unit: installs the services (after the translation and the form units).
void InitializeUiApplicationServices();
