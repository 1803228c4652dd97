// The browser's side of the save folder. The player's data folder lives in IndexedDB:
// before the game starts its contents are read back into the in-memory file system, and
// every save brings IndexedDB up to date again.
//
// A save writes a temporary file, flushes it, renames it over playerData.data and flushes
// the folder. Flushing the folder is where the browser build copies the folder to
// IndexedDB. The page cannot wait for IndexedDB, so the copy is started before the save
// returns and finishes a moment later; copies never overlap (one that is asked for while
// another runs follows it).
mergeInto(LibraryManager.library, {
  // SDL's Web Audio output calls these two from its inline JavaScript, which does not
  // name its needs: autoResumeAudioContext resumes the sound on the first touch, click or key.
  $DrumrollSaves__deps: ['$FS', '$IDBFS', '$autoResumeAudioContext', '$dynCall'],
  $DrumrollSaves__postset: 'DrumrollSaves.start();',
  $DrumrollSaves: {
    folder: '/home/web_user/.local/share/drumroll',
    running: false,
    again: false,
    start: function() {
      addOnPreRun(function() {
        FS.mkdirTree(DrumrollSaves.folder);
        FS.mount(IDBFS, {}, DrumrollSaves.folder);
        addRunDependency('drumroll-saves');
        FS.syncfs(true, function(e) {
          if (e) err('drumroll: could not read the saved progress: ' + e);
          removeRunDependency('drumroll-saves');
        });
      });
    },
    flush: function() {
      if (DrumrollSaves.running) {
        DrumrollSaves.again = true;
        return;
      }
      DrumrollSaves.running = true;
      FS.syncfs(false, function(e) {
        DrumrollSaves.running = false;
        if (e) err('drumroll: could not store the progress in IndexedDB: ' + e);
        else if (Module['onSaved']) Module['onSaved']();
        if (DrumrollSaves.again) {
          DrumrollSaves.again = false;
          DrumrollSaves.flush();
        }
      });
    },
  },

  fd_sync__deps: ['$DrumrollSaves', '$SYSCALLS', '$FS'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    var node = stream.node;
    if (FS.isDir(node.mode) && node.mount && node.mount.type === IDBFS) DrumrollSaves.flush();
    return 0;
  },
});
