// Hands link clicks meant for a new window to the system opener through the bridge; every other click stays
// with the page.
(function () {
  'use strict';
  const ipc = window.__LUMENHAVEN_IPC__;
  if (!ipc) return;
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  // Bubble phase on window: every handler of the page has run first and may have taken the click.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start ? start.closest('a[href], area[href]') : null;
    if (!link) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href, window.location.href);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    ipc.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();
