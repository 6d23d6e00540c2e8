/** A game's cover (2:3): each candidate image in turn, a pulsing placeholder while one loads, a letter tile at the end. */
import { useState } from 'react';
import { coverCandidates } from '../../data/library/games';
import type { ArtRecord } from '../../data/library/types';

export function coverLetter(name: string): string {
  const first = [...name.trim()][0];
  return first === undefined ? '?' : first.toUpperCase();
}

export interface CoverProps {
  appId: number;
  name: string;
  art: ArtRecord | undefined;
  /** A case cover: a landscape image shows whole over a blurred copy, with the name in a caption band. */
  framed?: boolean;
  onLoaded?: (url: string) => void;
  /** Many covers at once (the grid): images load as they near the view and decode off the main path. */
  lazy?: boolean;
}

export function Cover({ appId, name, art, framed = false, onLoaded, lazy = false }: CoverProps) {
  const candidates = coverCandidates(appId, art);
  const [tried, setTried] = useState(0);
  const [loaded, setLoaded] = useState<string | null>(null);
  const [wide, setWide] = useState(false);
  const url = candidates[tried];
  if (url === undefined) {
    return (
      <div className="lounge-cover tile canvas" aria-label={name} role="img">
        <span>{coverLetter(name)}</span>
      </div>
    );
  }
  const showWhole = framed && wide && loaded === url;
  return (
    <div className={showWhole ? 'lounge-cover framed-wide' : 'lounge-cover'}>
      {loaded !== url && <div className="lounge-cover-placeholder" aria-hidden="true" />}
      {showWhole && <img className="lounge-cover-blur" src={url} alt="" aria-hidden="true" />}
      <img
        key={url}
        src={url}
        alt={name}
        loading={lazy ? 'lazy' : undefined}
        decoding={lazy ? 'async' : undefined}
        onLoad={(e) => {
          setLoaded(url);
          setWide(e.currentTarget.naturalWidth > e.currentTarget.naturalHeight);
          onLoaded?.(url);
        }}
        onError={() => setTried((t) => t + 1)}
      />
      {showWhole && <div className="lounge-cover-caption">{name}</div>}
    </div>
  );
}
