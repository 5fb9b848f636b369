// The Markdown editor's font and size, kept in the settings store. Every change is announced, so
// open Markdown windows apply it at once; a window that opens reads the two values.
#pragma once

#include <QString>

#include <optional>

inline constexpr const char *MarkdownEditorFontSizeKey = "LHVersoMarkdownEditorFontSize";
inline constexpr const char *MarkdownEditorFontNameKey = "LHVersoMarkdownEditorFontName";
// Posted with no object and no user info after either value changed.
inline constexpr const char *MarkdownEditorFontChangedNotification =
    "LHVersoMarkdownEditorFontChangedNotification";

class MarkdownEditorFontSettings
{
public:
    // Points; the size the editor starts with until the user picks one.
    static constexpr double DefaultFontSize = 13;

    MarkdownEditorFontSettings() = delete;

    static double fontSizeForEditor();
    static void setFontSizeForEditor(double size);
    // A PostScript name; none until the user picked a font.
    static std::optional<QString> fontNameForEditor();
    static void setFontNameForEditor(const std::optional<QString> &name);
};
