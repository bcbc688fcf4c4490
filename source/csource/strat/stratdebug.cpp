/*
 * stratdebug.cpp -- the active list as text, for following a level tick by tick: the
 * tick count, then each strat in list order with its position in world units and the
 * state letters of its flags.
 */
#include <stdio.h>

#include <string>

#include "source/csource/strat/strattick.h"

std::string stActiveListText(void)
{
    char line[160];
    snprintf(line, sizeof line, "tick %llu:", (unsigned long long)GameTickCount);
    std::string out = line;
    for (const Strat *s = StratActiveList; s; s = s->next) {
        snprintf(line, sizeof line, " %s(%.2f,%.2f,%.2f%s%s%s%s)", s->name, s->pose.pos[0] / 4096.0,
                 s->pose.pos[1] / 4096.0, s->pose.pos[2] / 4096.0, s == PlayerStrat ? " player" : "",
                 (s->flags & STRAT_F_KILLED) ? " killed" : "", (s->flags & STRAT_F_HIDDEN) ? " hidden" : "",
                 (s->flags & STRAT_F_FALLING) ? " falling" : (s->flags & STRAT_F_RISING) ? " rising" : "");
        out += line;
    }
    return out;
}

void stPrintActiveList(FILE *out)
{
    fprintf(out, "%s\n", stActiveListText().c_str());
}
