/*
 * bonuswiring.cpp -- the bonus-content browser's link into the game: game states, the
 * title music, the database's token search, the film player, and the music pages'
 * streamed tracks in the sound module's music group.
 */
#include "source/csource/app/appwiring.h"

#include <SDL.h>

#include <new>
#include <string>

#include "audio/soundint.h"
#include "source/csource/app/input2.h"
#include "source/csource/app/gameproc.h"
#include "source/csource/app/gamestate.h"
#include "source/csource/app/tarqdb.h"
#include "source/csource/app/tarqmain.h"
#include "source/csource/sound/gamesound.h"
#include "ui/screens/bonuslink.h"
#include "video/fmv.h"

/* A track: its miniaudio sound and the Ogg Vorbis stream it reads. */
struct BonusTrackStream {
    ma_sound sound;
    SoundOggStream *stream;
    std::string path; /* for the log */
};

static void stop_music(void) { SOUND_StopMusic(g_soundContext); }
static void play_music(int track) { SOUND_PlayMusic(g_soundContext, track); }
static std::vector<std::string> find_tokens(const std::string &text)
{
    return TARQDB_FindTokens(g_TarqDatabase, text.c_str(), text.size());
}
static std::string film_folder(void) { return GetFMVClipPath(""); }
static bool start_films(const std::vector<std::string> &names, int next_state)
{
    if (FMV_IsPlaying())
        return false;
    std::vector<const char *> clips;
    for (const std::string &name : names)
        clips.push_back(name.c_str());
    StartFMVPlayback(clips.data(), (int)clips.size(), next_state);
    return true;
}

static BonusTrackStream *open_track(const char *path)
{
    if (!g_soundContext || !path)
        return nullptr;
    BonusTrackStream *track = new (std::nothrow) BonusTrackStream();
    if (!track)
        return nullptr;
    if (SOUND_OpenOggStream(&g_soundContext->engine, &g_soundContext->musicGroup, path, &track->sound,
                            &track->stream) != 0) {
        delete track;
        return nullptr;
    }
    ma_sound_set_volume(&track->sound, SOUND_GetMusicVolume(g_soundContext));
    track->path = path;
    return track;
}
static void close_track(BonusTrackStream *track)
{
    if (!track)
        return;
    ma_sound_uninit(&track->sound);
    SOUND_CloseOggStream(track->stream);
    delete track;
}
static void start_track(BonusTrackStream *track)
{
    if (!track)
        return;
    ma_sound_set_volume(&track->sound, SOUND_GetMusicVolume(g_soundContext));
    ma_sound_start(&track->sound);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Bonus music: playing %s", track->path.c_str());
}
static void stop_track(BonusTrackStream *track)
{
    if (track)
        ma_sound_stop(&track->sound);
}
static void seek_track(BonusTrackStream *track, unsigned long long frame)
{
    if (track)
        ma_sound_seek_to_pcm_frame(&track->sound, frame);
}
static bool track_at_end(BonusTrackStream *track) { return track && ma_sound_at_end(&track->sound); }
static bool track_playing(BonusTrackStream *track) { return track && ma_sound_is_playing(&track->sound); }
static float track_length(BonusTrackStream *track)
{
    float seconds = 0.f;
    if (track && ma_sound_get_length_in_seconds(&track->sound, &seconds) != MA_SUCCESS)
        seconds = 0.f;
    return seconds;
}

static void pause_music(void) { SOUND_PauseMusic(g_soundContext); }
static void resume_music(void) { SOUND_ResumeMusic(g_soundContext); }
static float pad_axis(int axis) { return INPUT2_GetAxis(g_input, axis); }

void APP_InstallBonusLink(void)
{
    BonusGameLink link = {};
    link.setGameState = SetGameState;
    link.stopMusic = stop_music;
    link.playMusic = play_music;
    link.findTokens = find_tokens;
    link.filmFolder = film_folder;
    link.startFilms = start_films;
    link.openTrack = open_track;
    link.closeTrack = close_track;
    link.startTrack = start_track;
    link.stopTrack = stop_track;
    link.seekTrack = seek_track;
    link.trackAtEnd = track_at_end;
    link.trackPlaying = track_playing;
    link.trackLength = track_length;
    link.pauseMusic = pause_music;
    link.resumeMusic = resume_music;
    link.padAxis = pad_axis;
    BONUS_SetGameLink(&link);
}
