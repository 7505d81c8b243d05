#pragma once
// The widget toolkit's part of component translation: the user-interface font on every control,
// and the texts that only some classes hold -- the header cells of tables ("Cells<column>;0"), the
// header sections of trees ("HeaderSections<index>"), the file types of file dialogs
// ("FileType<index>") and the application's title ("Title").

// Marks a control whose fonts are symbol fonts: translation leaves their family alone.
inline constexpr const char* kSymbolCharsetProperty = "SymbolCharset";

// Start-up step: installs the widget translator in the translation core.
void InitializeWidgetTranslation();
