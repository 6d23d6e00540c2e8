/** The fake program's answers for the game views: store data, prices, estimates and machines. */
import type { MachinesResult } from '../data/account/types';
import type { DownloadEstimate } from '../data/estimates/types';
import type { AppMetadata, StoreAbout, StoreTag } from '../data/library/types';
import type { CommandArgs } from '../platform/ipc';

export interface LibraryScenario {
  storeTags: StoreTag[];
  storeAbout: Record<number, StoreAbout | null>;
  /** What download_estimate_get answers per app id; a missing id answers size_unknown. */
  estimates: Record<number, DownloadEstimate>;
  machines: MachinesResult;
}

export function defaultLibraryScenario(): LibraryScenario {
  return {
    storeTags: [],
    storeAbout: {},
    estimates: {},
    machines: { machines: [], this_client_id: 'client-this' },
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
  open_steam_store_page: () => null,
};
