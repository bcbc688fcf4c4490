/*
 * formatsreset.h -- the data formats' one reset: every reader's state (the loaded maps,
 * model sets and animation sets, their slot counters), the world maths' camera source and
 * the installed world services, as at program start.
 */
#pragma once

/* Every module of the data formats back to its state at program start. */
void FORMATS_Reset(void);
