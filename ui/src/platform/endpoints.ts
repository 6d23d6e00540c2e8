/**
 * The outside addresses the page builds links and image addresses from. They come from the program's
 * endpoints table: a script of the program defines window.__LUMENHAVEN_ENDPOINTS__ before the page's own
 * code runs, so the addresses a test points at its loopback fakes reach the page too.
 */
export interface Endpoints {
  /** Steam's image CDN. */
  steamMedia: string;
  /** The Steam store's web pages. */
  steamStore: string;
  /** The Steam community site. */
  steamCommunity: string;
}

declare global {
  interface Window {
    __LUMENHAVEN_ENDPOINTS__?: Endpoints;
  }
}

/** The program's addresses, each without a trailing "/". A page outside the program has none. */
export function endpoints(): Endpoints {
  const given = window.__LUMENHAVEN_ENDPOINTS__;
  if (!given) throw new Error('the program did not give the page its addresses');
  return given;
}
