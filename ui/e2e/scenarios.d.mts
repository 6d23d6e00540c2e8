import type { AppMetadata, BattlenetGame, InstalledGame, LibraryGame, UserRecord } from '../src/data/types';

export const ada: UserRecord;
export function bigLibrary(n: number): {
  library: LibraryGame[];
  installed: InstalledGame[];
  battlenet: BattlenetGame[];
  metadata: AppMetadata[];
};
export function signedInWithLibrary(n: number, extra?: Record<string, unknown>): Record<string, unknown>;
