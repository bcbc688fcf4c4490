/*
 * virtualpad.h -- a game pad that a test drives from outside the process, for runs of the
 * whole game that must use a pad the way a player would.
 *
 * When the environment variable TARQ_VIRTUAL_PAD names a FIFO, VIRTUALPAD_Begin attaches
 * one virtual game controller (SDL's, with the standard button layout, so it arrives as
 * any pad does, through its device-added event), and every VIRTUALPAD_Poll applies the
 * next whole line written to the FIFO, one line a frame (a press and its release
 * in one frame would not be seen):
 *     button NAME 1|0     NAME as SDL names controller buttons: a, b, x, y, back, start,
 *                         leftshoulder, dpup, dpdown, dpleft, dpright, ...
 *     axis NAME VALUE     leftx, lefty, rightx, righty, lefttrigger, righttrigger;
 *                         VALUE -32768..32767
 * A line that is not one of these is logged and skipped. Without the variable, or when
 * it names anything but a FIFO, nothing is attached and nothing is read.
 *
 * Main thread only; after SDL's joystick and game-controller subsystems are up.
 * Platform services: SDL (virtual joysticks), POSIX (the FIFO), the log (category "PAD").
 */
#pragma once

/* 1 when a virtual pad was attached, 0 otherwise. */
int VIRTUALPAD_Begin(void);
/* Applies the lines waiting in the FIFO; does nothing when no pad is attached. */
void VIRTUALPAD_Poll(void);
/* Detaches the pad and closes the FIFO. */
void VIRTUALPAD_End(void);
/* Closes the FIFO and forgets the pad (SDL's, left to SDL's own end). */
void VIRTUALPAD_Reset(void);
