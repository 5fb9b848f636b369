// The key combinations that the desktop and ordinary programs already use, each with what it does,
// so that a hot-key recorder can refuse one and tell the user why. Every call builds new hot keys
// and looks their descriptions up again, so a change of language shows at once.
#pragma once

#include "lhglobalhotkeykit_export.h"

#include "hotkey/LHHotKey.h"

#include <QList>

// Rows: method name, key code, modifiers (Ctl Control, Opt Option, Sft Shift, Cmd Command, Fn
// Function), description (the English text, the key of its translation). The reserved
// combinations come after the first two rows.
// clang-format off
#define LH_COMMON_HOTKEYS_BEFORE_RESERVED(X) \
    X(showOrHideSpotlightSearchFieldHotKey, 49, Cmd, "Show/Hides Spotlight search") /* Space */ \
    X(showSpotlightSearchResultsWindowHotKey, 49, Opt | Cmd, "Shows Spotlight search results window") /* Space */

#define LH_COMMON_HOTKEYS_AFTER_RESERVED(X) \
    X(showSpecialCharactersWindowHotKey, 49, Ctl | Cmd, "Shows special characters window") /* Space */ \
    X(navigateThroughControlsInReverseHotKey, 48, Sft, "Navigates through controls") /* Tab */ \
    X(moveForwardToTheNextMostRecentAppInListOfOpenAppsHotKey, 48, Cmd, "Move forward in Recent App List") /* Tab */ \
    X(moveBackwardThroughListOfOpenAppsSortedByRecentUseHotKey, 48, Sft | Cmd, "Move backward in Recent App List") /* Tab */ \
    X(moveFocusToNextGroupOfControlsInADialogOrNextTableHotKey, 48, Ctl, "Move focus to next group of controls") /* Tab */ \
    X(moveFocusToPreviousGroupOfControlsInADialogOrTableHotKey, 48, Ctl | Sft, "Move focus to previous group of controls") /* Tab */ \
    X(showForceQuitDialogHotKey, 27, Opt | Cmd, "Show force quit dialog") /* Minus */ \
    X(toggleFullKeyboardAccessOnOrOffHotKey, 122, Ctl, "Toggle full keyboard access") /* F1 */ \
    X(moveFocusToMenuBarHotkey, 120, Ctl, "Move focus to menubar") /* F2 */ \
    X(moveFocustToTheDockHotKey, 99, Ctl, "Move focus to the dock") /* F3 */ \
    X(moveFocusToActiveOrNextWindowHotKey, 118, Ctl, "Move focus to active or next window") /* F4 */ \
    X(moveFocusToPreviouslyActiveWindowHotKey, 118, Ctl | Sft, "Move focus to previous active window") /* F4 */ \
    X(moveFocusToTheToolbarHotKey, 96, Ctl, "Move focus to the toolbar") /* F5 */ \
    X(turnVoiceoverOnOrOffHotKey, 96, Cmd, "Toggle voiceover") /* F5 */ \
    X(moveFocusToFirstOrNextPanelHotKey, 97, Ctl, "Move focus to first or next panel") /* F6 */ \
    X(moveFocusToPreviousPanelHotKey, 97, Ctl | Sft, "Move focus to previous panel") /* F6 */ \
    X(temporarilyOverrideCurrentKeyboardAccessModeInWindowsAndDialogsHotKey, 98, Ctl, "Temporarily override current keyboard access mode in window") /* F7 */ \
    X(activeNextOpenWindowInFrontMostAppHotKey, 50, Cmd, "Activate next opened window") /* Grave */ \
    X(activePreviousOpenWindowInFrontMostAppHotKey, 50, Sft | Cmd, "Activate previous opened window") /* Grave */ \
    X(moveFocusToWindowDrawerHotKey, 50, Opt | Cmd, "Move focus to window drawer") /* Grave */ \
    X(makeSmallerHotKey, 27, Cmd, "Zoom out or make text smaller") /* Minus */ \
    X(zoomOutWhenScreenZoomingIsOnHotKey, 27, Opt | Cmd, "Zoom out screen if zooming is enabled") /* Minus */ \
    X(alignLeftHotKey, 33, Sft | Cmd, "Align left or navigate backward") /* Left Bracket */ \
    X(alignRightHotKey, 30, Sft | Cmd, "Align right or navigate forward") /* Right Bracket */ \
    X(alignCenterHotKey, 42, Sft | Cmd, "Align center") /* Backslash */ \
    X(displaySpellingWindowHotKey, 41, Sft | Cmd, "Display spelling window") /* Semicolon */ \
    X(checkSpellingInDocumentHotKey, 41, Cmd, "Check spelling in the current document") /* Semicolon */ \
    X(openPrefrencesWindowHotKey, 43, Cmd, "Open preferences window") /* Comma */ \
    X(decreaseScreenContrastHotKey, 43, Ctl | Opt | Cmd, "Decrease screen contrast") /* Comma */ \
    X(increaseScreenContrastHotKey, 47, Ctl | Opt | Cmd, "Increase screen contrast") /* Period */ \
    X(openHelpWindowHotKey, 44, Sft | Cmd, "Open Help window") /* Slash */ \
    X(turnOnOrOffFontSmoothingHotKey, 44, Opt | Cmd, "Toggle font smoothing") /* Slash */ \
    X(increaseSizeOfSelectedItemHotKey, 24, Sft | Cmd, "Increase size of selected item") /* Equal */ \
    X(zoomInWhenScreenZoomingIsOnHotKey, 24, Opt | Cmd, "Zoom in when zooming is on") /* Equal */ \
    X(captureScreenshotHotKey, 20, Sft | Cmd, "Capture screenshot") /* 3 */ \
    X(captureScreenshotToClipboardHotKey, 20, Ctl | Sft | Cmd, "Capture screenshot to the clipboard") /* 3 */ \
    X(captureSelectionOfScreenScreenshotHotKey, 21, Sft | Cmd, "Capture selection of screen screenshot") /* 4 */ \
    X(captureSelectionOfScreenToClipboardHotKey, 21, Ctl | Sft | Cmd, "Capture selection of screen to clipboard") /* 4 */ \
    X(turnScreenZoomingOnOrOffHotKey, 28, Opt | Cmd, "Turn screen zooming on or off") /* 8 */ \
    X(invertTheScreenColorsHotKey, 28, Ctl | Opt | Cmd, "Invert screen colors") /* 8 */ \
    X(selectAllHotKey, 0, Cmd, "Select all") /* A */ \
    X(boldTextHotKey, 11, Cmd, "Make text bold") /* B */ \
    X(copySelectionToCliboardHotKey, 8, Cmd, "Copy selection") /* C */ \
    X(displayColorsWindowHotKey, 8, Sft | Cmd, "Display colors window") /* C */ \
    X(copyStyleOfSelectedTextHotKey, 8, Opt | Cmd, "Copy styles of the current selection") /* C */ \
    X(copyFormattingSettingsOfSelectedItemAndStoreOnTheClipboard, 8, Ctl | Cmd, "Copy formatting of the current selection and store it on the clipboard") /* C */ \
    X(showOrHideTheDockHotKey, 2, Opt | Cmd, "Show or hide the dock") /* D */ \
    X(displayDefinitionOfSelectedWordHotKey, 2, Ctl | Cmd, "Display definition of selected word") /* D */ \
    X(useSelectionForFindOperationHotKey, 14, Cmd, "Use current selection in a 'Find' operation") /* E */ \
    X(openFindWindowHotKey, 3, Cmd, "Open Find window") /* F */ \
    X(jumpToSearchFieldControlHotKey, 3, Opt | Cmd, "Jump to search field") /* F */ \
    X(enterFullScreenHotKey, 3, Ctl | Cmd, "Enter full screen mode") /* F */ \
    X(findNextOccurenceofSelectionHotKey, 5, Cmd, "Find next occurence of selection") /* G */ \
    X(findPreviousOccurenceofSelectionHotKey, 5, Sft | Cmd, "Find previous occurence of selection") /* G */ \
    X(hideWindowOfCurrentRunningAppHotKey, 4, Cmd, "Hide window of current app") /* H */ \
    X(hideWindowOfAllOtherRunningAppsotKey, 4, Opt | Cmd, "Hide window of all other apps") /* H */ \
    X(italicizeSelectedTextHotKeyOrDisplayInfoWindowHotKey, 34, Cmd, "Italicize selected text") /* I */ \
    X(displayInspectorWindowHotKey, 34, Opt | Cmd, "Display inspector window") /* I */ \
    X(scrollToSelectionHotKey, 38, Cmd, "Scroll to selection") /* J */ \
    X(minimizeActiveWindowHotKey, 46, Cmd, "Minimize window") /* M */ \
    X(minimizeAllWindowsInActiveAppHotKey, 46, Opt | Cmd, "Minimize all windows in active app") /* M */ \
    X(openNewDocumentHotKey, 45, Cmd, "Open a new document") /* N */ \
    X(showOpenPanelHotKey, 31, Cmd, "Show open panel") /* O */ \
    X(printHotKey, 35, Cmd, "Print a document") /* P */ \
    X(showPringPageSetUpHotKey, 35, Sft | Cmd, "Show print page set up") /* P */ \
    X(quitAppHotKey, 12, Cmd, "Quit the running app") /* Q */ \
    X(logOutOfCurrentUserHotKey, 12, Sft | Cmd, "Log out the current user") /* Q */ \
    X(logOutOfCurrentSystemWithoutConfirmationHotKey, 12, Opt | Sft | Cmd, "Log out the current user without confirmation") /* Q */ \
    X(saveHotKey, 1, Cmd, "Save a document") /* S */ \
    X(saveAsHotKey, 1, Sft | Cmd, "Save as command") /* S */ \
    X(displayFontsHotKey, 17, Cmd, "Display fonts") /* T */ \
    X(showOrHideToolbarHotKey, 17, Opt | Cmd, "Show or hide toolbar") /* T */ \
    X(underlineTextHotKey, 32, Cmd, "Underline text") /* U */ \
    X(pasteTextHotKey, 9, Cmd, "Paste text") /* V */ \
    X(applyStyleOfOneObjectToSelectedObjectHotKey, 9, Opt | Cmd, "Apply styles of object to selected object") /* V */ \
    X(applyStyleOfSurroundingTextToInsertedObjectHotKey, 9, Opt | Sft | Cmd, "Apply styles of surrounding text to inserted text") /* V */ \
    X(applyFormattingSettingsToSelectedObjectHotKey, 9, Ctl | Cmd, "Apply formatting settings to selection") /* V */ \
    X(closeWindowHotKey, 13, Cmd, "Close window") /* W */ \
    X(closeFileAndAssociatedWindowsHotKey, 13, Sft | Cmd, "Close files and all associated windows") /* W */ \
    X(closeAllWindowsInActiveAppHotKey, 13, Opt | Cmd, "Close all windows in active app") /* W */ \
    X(cutSelectionToClipboardHotKey, 7, Cmd, "Cut") /* X */ \
    X(undoActionHotKey, 6, Cmd, "Undo") /* Z */ \
    X(redoActionHotKey, 6, Sft | Cmd, "Redo") /* Z */ \
    X(changeKeyboardLayoutToLayoutOfRomanScriptHotKey, 124, Cmd, "Change keyboard layout to layout of Roman Script") /* Right */ \
    X(extendSelectionToNextSemanticUnitHotKey, 124, Sft | Cmd, "Extending the selection") /* Right */ \
    X(extendSelectionOneCharacterToTheRightHotKey, 124, Sft, "Extending the selection") /* Right */ \
    X(extendSelectionToEndOfCurrentWordThenToEndOfNextWordHotKey, 124, Opt | Sft, "Extending the selection") /* Right */ \
    X(moveFocustToAnotherValueWithinViewRightHotKey, 124, Ctl, "Shifting focus to another element") /* Right */ \
    X(moveFocustToAnotherValueWithinViewLeftHotKey, 123, Ctl, "Shifting focus to another element") /* Left */ \
    X(moveFocustToAnotherValueWithingViewDownHotKey, 125, Ctl, "Shifting focus to another element") /* Down */ \
    X(moveFocustToAnotherValueWithingViewUpHotKey, 126, Ctl, "Shifting focus to another element") /* Up */ \
    X(changeKeyboardLayoutToCurrentLayoutOfSystemScript, 123, Ctl, "Change keyboard layout to current layout of system script") /* Left */ \
    X(extendSelectionToPreviousSemanticUnitHotKey, 123, Sft | Cmd, "Extending the selection") /* Left */ \
    X(extendSelectionOneCharacterToTheLeftHotKey, 123, Sft, "Extending the selection") /* Left */ \
    X(extendSelectionToBeginningOfCurrentWordThenToBeginningOfPreviousWordHotKey, 123, Opt | Sft, "Extending the selection") /* Left */ \
    X(extendSelectionUpwardInTheNextSemanticUnitTypicallyTheBeginningOfTheDocumentHotKey, 126, Sft | Cmd, "Extending the selection") /* Up */ \
    X(extendSelectionToLineAboveHotKey, 126, Sft, "Extending the selection") /* Up */ \
    X(extendSelectionDownwardInTheNextSemanticUnitTypicallyToTheEndOfTheDocumentHotKey, 125, Sft | Cmd, "Extending the selection") /* Down */ \
    X(extendSelectionToLineBelowHotKey, 125, Sft, "Extending the selection") /* Down */ \
    X(extendSelectionToEndOfCurrentParagraphThenToTheEndOfTheNextParagraphHotKey, 125, Opt | Sft, "Extending the selection") /* Down */ \
    X(toggleToIconViewHotKey, 18, Cmd, "View as icons") /* 1 */ \
    X(toggleToListViewHotKey, 19, Cmd, "View as list") /* 2 */ \
    X(toggleToColumnViewHotKey, 20, Cmd, "View as columns") /* 3 */ \
    X(toggleToCoverFlowViewHotKey, 21, Cmd, "View as cover flow") /* 4 */
// clang-format on

// Hot keys in insertion order without two equal ones (key code and modifier bits 16-31): adding
// a hot key equal to one already held keeps the first.
class LHGLOBALHOTKEYKIT_EXPORT LHHotKeyOrderedSet
{
public:
    // False when an equal hot key is already held.
    bool addObject(const LHHotKeyPtr &hotKey);
    // The position of the hot key equal to `hotKey`, or -1.
    qsizetype indexOfObject(const LHHotKey &hotKey) const;
    bool containsObject(const LHHotKey &hotKey) const { return indexOfObject(hotKey) >= 0; }
    qsizetype count() const { return m_hotKeys.size(); }
    LHHotKeyPtr objectAtIndex(qsizetype index) const { return m_hotKeys.at(index); }
    const QList<LHHotKeyPtr> &array() const { return m_hotKeys; }

private:
    QList<LHHotKeyPtr> m_hotKeys;
};

// Class methods that the hot keys of the common-shortcut table are made by.
class LHGLOBALHOTKEYKIT_EXPORT LHGlobalHotKeyKitCommonHotKeysExtension
{
public:
#define LH_DECLARE_COMMON_HOTKEY(name, keyCode, modifiers, description) static LHHotKeyPtr name();
    LH_COMMON_HOTKEYS_BEFORE_RESERVED(LH_DECLARE_COMMON_HOTKEY)
    LH_COMMON_HOTKEYS_AFTER_RESERVED(LH_DECLARE_COMMON_HOTKEY)
#undef LH_DECLARE_COMMON_HOTKEY

    // Space with Shift+Command, then F7 to F12 with only Function: "System Reserved".
    static QList<LHHotKeyPtr> appleReservedHotKeys();
    // Every row in table order, the reserved ones after the first two; of two equal rows the
    // first is kept.
    static LHHotKeyOrderedSet allKnownCommonHotkeys();
};
