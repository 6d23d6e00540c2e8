/** The addresses the tests' fake program gives the page: none of them is Steam's, so a copy in the page shows. */
import type { Endpoints } from '../platform/endpoints';

export const testEndpoints: Endpoints = {
  steamMedia: 'https://media.steam.example',
  steamStore: 'https://store.steam.example',
  steamCommunity: 'https://community.steam.example',
};

/** Defines the global as the program's script does. */
export function defineTestEndpoints(): void {
  Object.defineProperty(window, '__LUMENHAVEN_ENDPOINTS__', { value: Object.freeze({ ...testEndpoints }) });
}
