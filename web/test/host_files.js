// The Node run's view of the machine's files: the real file system under /host, so that the
// recorder reads the picture from there while everything else stays in memory.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/host');
  FS.mount(NODEFS, { root: '/' }, '/host');
});
