(() => {
  const w = window;
  if (w.__lumenhavenDownloads) return w.__lumenhavenDownloads;
  if (!w.webpackChunksteamui) return null;
  let req;
  w.webpackChunksteamui.push([[Symbol('lumenhaven')], {}, (r) => (req = r)]);
  const isStore = (v) =>
    !!v &&
    typeof v === 'object' &&
    'm_DownloadItems' in v &&
    'ScheduledTransfers' in v &&
    typeof v.RegisterForDownloadItemsUpdate === 'function';
  for (const id of Object.keys(req.m)) {
    let exports;
    try {
      exports = req(id);
    } catch (e) {
      continue;
    }
    if (!exports || typeof exports !== 'object') continue;
    if (isStore(exports)) return (w.__lumenhavenDownloads = exports);
    for (const key of Object.keys(exports)) {
      try {
        if (isStore(exports[key])) return (w.__lumenhavenDownloads = exports[key]);
      } catch (e) {}
    }
  }
  return null;
})()
