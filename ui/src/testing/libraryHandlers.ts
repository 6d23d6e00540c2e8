/** The fake program's answers for the game views: store data, prices, estimates, launchers, Steam updates. */
import type { AppMetadata, DownloadEstimate, MachinesResult, StoreAbout, StoreTag, SteamDirectStatus } from '../data/types';
import type { CommandArgs } from '../platform/ipc';

export interface LibraryScenario {
  storeTags: StoreTag[];
  storeAbout: Record<number, StoreAbout | null>;
  /** What download_estimate_get answers per app id; a missing id answers size_unknown. */
  estimates: Record<number, DownloadEstimate>;
  machines: MachinesResult;
  steamDirect: SteamDirectStatus;
  /** Launchers that are missing: their open commands fail with the launcher's not-installed code. */
  missingLaunchers: Array<'steam' | 'battlenet'>;
  /** App ids whose update steam_update_start has started. */
  startedUpdates: number[];
}

export function defaultLibraryScenario(): LibraryScenario {
  return {
    storeTags: [],
    storeAbout: {},
    estimates: {},
    machines: { machines: [], this_client_id: 'client-this' },
    steamDirect: { enabled: false, marker: false, connected: false, steamRunning: false },
    missingLaunchers: [],
    startedUpdates: [],
  };
}

type State = LibraryScenario & { metadata: AppMetadata[] };

export const libraryHandlers: Record<string, (args: CommandArgs, s: State) => unknown> = {
  store_tags_get: (_a, s) => structuredClone(s.storeTags),
  store_about_get: (args, s) => s.storeAbout[Number(args.appId)] ?? null,
  app_price_refresh(args, s) {
    const record = s.metadata.find((m) => m.app_id === Number(args.appId));
    if (!record) throw 'not_found';
    return structuredClone(record);
  },
  download_estimate_get: (args, s) =>
    s.estimates[Number(args.appId)] ?? { status: 'size_unknown', app_id: Number(args.appId) },
  machines_list: (_a, s) => structuredClone(s.machines),
  open_steam_game(_a, s) {
    if (s.missingLaunchers.includes('steam')) throw 'steam_not_installed';
    return false;
  },
  open_steam_store_page: () => null,
  open_battlenet_game(args, s) {
    if (args.action === 'details' && s.missingLaunchers.includes('battlenet')) throw 'battlenet_not_installed';
    return null;
  },
  steam_direct_status: (_a, s) => ({ ...s.steamDirect }),
  steam_update_start(args, s) {
    if (!s.steamDirect.connected) throw 'steam_not_connected';
    s.startedUpdates.push(...(args.appIds as number[]));
    return null;
  },
  steam_downloads_get: () => [],
};
