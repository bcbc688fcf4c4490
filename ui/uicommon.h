/*
 * uicommon.h -- what every screen and sub-screen of the menus shares: the 18 UI actions
 * (named input predicates of the game's input context) with their consumes and the keys
 * injected for them, the interface sounds, the bindings every data model carries,
 * focusing by id, menu rings, and glyph preloading.
 *
 * Glyph preloading: a document's texts are run through the font engine's PreloadGlyphs
 * before the document is first drawn, so that each face's glyph texture is rebuilt once
 * per batch of documents (CommitPreloadedGlyphs) instead of once per late glyph.
 *
 * Platform services: the game link (uilink.h) for the input predicates and consumes,
 * the game state and the interface sounds; the UI library's font engine and system
 * interface.
 */
#pragma once

#include <RmlUi/Core.h>

#include <stdint.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

/* The UI actions, in the order they are polled. */
enum UIAction {
    UI_ACTION_UP = 0,
    UI_ACTION_DOWN,
    UI_ACTION_LEFT,
    UI_ACTION_RIGHT,
    UI_ACTION_ACCEPT,
    UI_ACTION_START,
    UI_ACTION_BACK,
    UI_ACTION_DELETE,
    UI_ACTION_ALT,
    UI_ACTION_TAB_PREV,
    UI_ACTION_TAB_NEXT,
    UI_ACTION_LOOK_UP,
    UI_ACTION_LOOK_DOWN,
    UI_ACTION_LOOK_LEFT,
    UI_ACTION_LOOK_RIGHT,
    UI_ACTION_LEFT_TRIGGER,
    UI_ACTION_RIGHT_TRIGGER,
    UI_ACTION_SELECT,
    UI_ACTION_COUNT
};

/* The library key injected for each action (KI_UP .. KI_MODECHANGE). */
extern const unsigned char UIActionKeyTable[UI_ACTION_COUNT];

/* Interface sounds, in the keyword order of "x-tarq-sound-nav". */
enum UISoundType {
    UI_SOUND_NONE = 0,
    UI_SOUND_SELECT,
    UI_SOUND_START,
    UI_SOUND_REJECT,
    UI_SOUND_LIFE,
    UI_SOUND_CRYSTAL,
    UI_SOUND_COUNT
};

/* Named glyph preloaders: a face handle in, the number of glyphs newly loaded out. */
typedef std::unordered_map<std::string, std::function<int(Rml::FontFaceHandle)>> GlyphPreloaderMap;

/* 1 while the last input came from a game controller, 0 after a key press or when a
 * controller is removed. */
extern int UIPadInputActive;

namespace UI {

/* True for up, down, left and right. */
bool IsDirectionAction(int action);
/* The action's predicate; false outside 0..17 or without a game link. */
bool IsActionDown(int action);
/* Clears the action's own bindings; the look and trigger actions (11..16) and values
 * outside 0..17 consume nothing. */
void ConsumeAction(int action);
/* Consumes accept, start, back, delete, alt, tab previous and tab next. */
void ConsumeButtonActions();

/* Plays the sound of a UISoundType; 0 and values outside 0..5 play nothing. */
void PlaySound(int sound);
void PlaySelectSound();
/* The sound of a "play_sound" argument ("select", "start", "reject", "life", "crystal");
 * UI_SOUND_NONE for any other name. */
int SoundByName(const std::string &name);

/* Makes the data model name in context with the common bindings into constructor; when
 * the name is taken, logs "<who>: Data mode <name> already exists." and returns false. */
bool CreateModel(Rml::Context *context, const std::string &name, const char *who, Rml::DataModelConstructor &constructor);

/* Registers, once per context, the types that more than one model binds (the int lists of
 * the volume pips, the display lists, the password places and the boss's health cells).
 * The context's type register refuses a second registration with an error, so these models
 * call this instead of registering the type themselves. Nothing when context is null. */
void RegisterSharedTypes(Rml::Context *context);

/* Binds the event "play_sound" and the getters "is_desktop", "is_console", "platform". */
void BindCommon(Rml::DataModelConstructor &constructor);

/* Focuses root (empty id) or the element of that id below it; false when root is null,
 * the id is not found, or the element refuses focus. */
bool FocusElement(Rml::Element *root, const std::string &id, bool focus_visible);
/* The id of the element below root that holds the focus; empty when the focus is outside
 * root, on root itself or on an element without an id. */
std::string FocusedIdWithin(Rml::Element *root);

/* Links the visible "li" children of list that lack "buttondisabled" into an up/down ring
 * of "#id" properties; fewer than two items, a first or last item without an id, or a
 * first item whose nav-left is "horizontal" leave the list as it is. */
void SetupMenuNavigation(Rml::Element *list);
/* The rows below root: the "li" items of its "ul.menuitems" lists, in document order. */
void MenuRows(Rml::Element *root, std::vector<Rml::Element *> &rows);
/* Whether row shows as far as root goes: it and every element between them displayed and
 * visible by their own style (root and what is above it not counted). */
bool ShownWithin(Rml::Element *row, Rml::Element *root);

/* Preloads the glyphs of every text below root (and of the preloaders its parents name in
 * "glyph-preloaders"), rebuilds the geometry of texts that gained glyphs, and adds the
 * faces to touched (no duplicates). */
void PreloadGlyphs(Rml::Element *root, const GlyphPreloaderMap *preloaders, std::vector<uint64_t> *touched);
/* The program's list of touched faces. */
std::vector<uint64_t> &TouchedFontFaces();
/* Rebuilds the glyph texture of every touched face once, then empties the list. */
void CommitPreloadedGlyphs();
/* While one lives the late-glyph report is off: a panel being set up lays out the rows
 * it has just made before its own preload covers them, in the same step. */
class QuietGlyphLoads {
public:
    QuietGlyphLoads();
    ~QuietGlyphLoads();
    QuietGlyphLoads(const QuietGlyphLoads &) = delete;
    QuietGlyphLoads &operator=(const QuietGlyphLoads &) = delete;

private:
    bool report;
};
/* Translates each key and preloads its text's glyphs; the sum of glyphs newly loaded. */
int PreloadTranslatedGlyphs(Rml::FontFaceHandle face, const std::vector<std::string> &keys);
/* An option row's step by key: Left (90) steps value down, Right (92) up, within
 * 0..count-1; a step beyond the range clamps to the nearest end and plays the reject
 * sound, a step within it plays the select sound. False, and nothing changed or played,
 * for any other key. */
bool StepOption(int &value, int key_identifier, int count);
/* Reads the UI file path whole through the UI library's file interface into out. A file
 * that cannot be opened logs "<who>: File <path> not found." and leaves out empty; a short
 * read logs "<who>: File <path> failed to read all bytes." and keeps what arrived; one no
 * memory holds logs "<who>: File <path> is too large to read (<n> bytes)." and leaves out
 * empty. False when the file could not be opened or held. */
bool ReadUIFile(const std::string &path, std::string &out, const char *who);
/* Preloads the glyphs of the texts, in every language, of every token whose key contains
 * search (the game link's findTokens); the sum of glyphs newly loaded. */
int PreloadFoundTokenGlyphs(Rml::FontFaceHandle face, const char *search);

} // namespace UI
