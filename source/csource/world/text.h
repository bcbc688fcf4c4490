/*
 * text.h -- lines of text in the legacy bitmap fonts (the demo's prompt, the lines of
 * the text menus).
 *
 * A font is a pixelmap file of the fonts archive (WAD 33) holding one pixelmap per
 * letter: "letters.pix" for letter set 0, "letters%d.pix" for the others, and
 * "letlow..." in their place while the window is below 480 pixels wide. A character is
 * shown with the first glyph whose name begins with it (upper-cased), glyph 0 when none
 * does; a backslash and two digits NN show glyph NN - 1 of the Japanese font
 * ("japan.pix", glyphs named "KAT%d.bmp").
 *
 * A text renders its whole line once into a 16-bit strip, cuts it into 128-pixel pieces
 * packed four to a 128 x 128 texture page, and shows them as quads under the 2-D overlay
 * (128 pixels are 0.0208 units wide, a 32-pixel line 0.0052 high at scale 1). Its
 * scale eases toward a target every rendered frame. All texts sit in one list, newest
 * first.
 *
 * A font that cannot be opened is an error in the log, after which the program is asked
 * to quit; the text is not made.
 *
 * Main thread only.
 *
 * Platform services, all in one place: the fonts archive through the world services
 * (WAD 33 and the "wad filesystem"), the game database's texts, the window size
 * (IsLowResolutionWindow), the quit request, the frame time, the scene's camera and
 * overlay, the text menus (MENU_DestroyAll), the levelled log (category "TARQ").
 */
#pragma once

#include "vorlex/core/v1db/vxv1db.h"

#define TEXT_CATEGORY "TARQ"
#define TEXT_WAD_FONTS 33
#define TEXT_MAX_GLYPHS 256
#define TEXT_FORMAT_SIZE 1024

/* Alignment styles. */
#define TEXT_LEFT 1
#define TEXT_CENTRE 2
#define TEXT_RIGHT 3

/* Sizes in the overlay's units. */
#define TEXT_QUAD_WIDTH 0.0208f  /* one 128-pixel piece */
#define TEXT_HALF_HEIGHT 0.0026f
#define TEXT_LINE_HEIGHT 0.0052f

typedef struct TextObject {
    struct TextObject *next, *prev;
    vx_actor *actor;
    float scale;
    float target_scale;
} TextObject;

/* The newest text. */
extern TextObject *TextList;

/* A line of text (a language token, or "~" and the text itself) in letter set
 * letter_set at line y (lines of 1.5 letter heights at scale) and x (0.0052-unit steps),
 * aligned by style. Null when the font cannot be opened or the scene has no overlay. */
TextObject *TEXT_Create(const char *text, int letter_set, int y, float scale, int style, int x);
TextObject *TEXT_CreateSimple(const char *text, int letter_set, int y, float scale);
/* A centred line formatted into 1,024 characters (longer results are cut). */
TextObject *TEXT_CreateFormatted(int letter_set, int y, float scale, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void TEXT_Destroy(TextObject *text);
/* The text menus, then every text. */
void TEXT_DestroyAll(void);
/* One easing step of every text's scale (per rendered frame). */
void TEXT_UpdateAll(void);
void TEXT_SetTargetScale(TextObject *text, float s);
void TEXT_SetScale(TextObject *text, float s);
int TEXT_IsSettled(const TextObject *text);
void TEXT_Hide(TextObject *text);
void TEXT_Show(TextObject *text);
void TEXT_SetForceFront(TextObject *text);
/* Moves the text under parent, keeping its place in the world. */
void TEXT_AttachTo(TextObject *text, vx_actor *parent);
/* Glyph n of the Japanese font ("KAT%d.bmp"), the first one when none is named so;
 * null when the font cannot be opened. */
vx_pixelmap *TEXT_OpenJapaneseFont(int n);

/* The font file of a letter set ("letters.pix", "letlow2.pix", ...), into name. */
void TEXT_FontName(int letter_set, char *name, size_t size);
/* The glyphs of the font in use and their number (loading it when it changes). */
int TEXT_LoadFont(int letter_set, vx_pixelmap ***glyphs);
/* The page pixelmap of quad j of a text's model (null when out of range). */
vx_pixelmap *TEXT_Page(const TextObject *text, int quad);

/* Frees the records, forgets the glyph tables (the library's pixelmaps). */
void TEXT_Reset(void);
