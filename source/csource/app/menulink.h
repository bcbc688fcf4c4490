/*
 * menulink.h -- what the game tells the menus: which screen goes with the state just
 * entered, when the remaining screens may be built, and when the heads-up panel and the
 * end-of-level tally come and go, so that the in-game screen shows or hides its own
 * parts in step.
 *
 * The game logic calls the menus only through these functions; the main function's
 * wiring installs the table at start-up (the UI root is made later and may be gone at
 * shutdown, so each entry finds it when called). Without a table, or with a null entry,
 * a call does nothing: the game plays the same with no menus at all.
 *
 * Platform services: none.
 */
#pragma once

typedef struct MenuLink {
    /* Shows the screen of a game state (GS_*: the screen ids are the state numbers). */
    void (*switchScreen)(int screen);
    /* Builds the screens beyond the loading and film screens (the first loading). */
    void (*createScreens)(void);
    /* Shows the in-game overlay as play is (re)entered. */
    void (*showIngameOverlay)(void);
    /* The heads-up panel was made, shown, hidden. */
    void (*panelInit)(void);
    void (*panelShow)(void);
    void (*panelHide)(void);
    /* The end-of-level tally started. */
    void (*tallyStart)(void);
} MenuLink;

/* Installs the table (copied); null removes it. */
void MENULINK_Set(const MenuLink *link);
/* The table in force (all entries null when none is installed). */
const MenuLink *MENULINK_Get(void);
/* No table, as at program start. */
void MENULINK_Reset(void);

/* Each calls its entry of the table when there is one. */
void MENULINK_SwitchScreen(int screen);
void MENULINK_CreateScreens(void);
void MENULINK_ShowIngameOverlay(void);
void MENULINK_PanelInit(void);
void MENULINK_PanelShow(void);
void MENULINK_PanelHide(void);
void MENULINK_TallyStart(void);
