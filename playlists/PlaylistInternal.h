#pragma once

namespace velmora {

// Calls the deck loader set through setLoadMP3Hook, if any, under a trap.
void callLoadMP3Hook(int deck, int row);
// The options menu's modal questions, run after the menu has gone: "Clear
// Playlist" asks for confirmation, "Name Event/Playlist" for the new name.
void askClearPlaylist();
void askPlaylistName();

}  // namespace velmora
