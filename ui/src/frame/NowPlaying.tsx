import { useEffect } from 'react';
import { ArtTile, LiveDot } from '../components/ArtTile';
import { battlenetArt } from '../data/library/games';
import type { GameEntry, InstalledGame } from '../data/library/types';
import { useMetadataBundle } from '../data/library/metadata';
import { text, textFor } from '../texts/page';
import { setTrayPlaying } from '../data/settings/shell';

/** The name shown for the running game: list entry, else installed game, else "App <id>". */
export function runningName(appId: number, games: GameEntry[], installed: InstalledGame[] | undefined): string {
  return (
    games.find((g) => g.app_id === appId)?.name ??
    installed?.find((g) => g.app_id === appId)?.name ??
    textFor.appFallbackName(appId)
  );
}

export function NowPlayingChip({
  appId,
  name,
  entry,
  onOpen,
}: {
  appId: number;
  name: string;
  entry: GameEntry | undefined;
  onOpen: () => void;
}) {
  const bundle = useMetadataBundle(appId > 0 ? [appId] : []);
  const art = entry?.bnet ? battlenetArt(entry.bnet) : bundle.byAppId.get(appId);
  return (
    <button
      type="button"
      className="chip"
      title={textFor.playing(name)}
      aria-label={textFor.playingLabel(name)}
      onClick={onOpen}
    >
      <ArtTile appId={appId} name={name} art={art} />
      <LiveDot />
      <span>
        <span className="chip-soft">{text.playingPrefix}</span>
        {name}
      </span>
    </button>
  );
}

/** Tells the tray what is playing whenever the name changes, including the first null. */
export function TrayText({ name }: { name: string | null }) {
  useEffect(() => {
    void setTrayPlaying(name).catch(() => {});
  }, [name]);
  return null;
}
