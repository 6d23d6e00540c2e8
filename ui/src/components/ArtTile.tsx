import { useState } from 'react';
import { headerArt } from '../data/library/games';
import type { ArtRecord } from '../data/library/types';

export type ArtSize = 'sm' | 'md' | 'lg';

/**
 * Header art, or the name's first letter when the image fails; a new URL tries again. With `load` false
 * the tile stays empty and asks for no image (a long list's entry far from the visible area).
 */
export function ArtTile({
  appId,
  name,
  art,
  size = 'sm',
  load = true,
}: {
  appId: number;
  name: string;
  art: ArtRecord | null | undefined;
  size?: ArtSize;
  load?: boolean;
}) {
  const url = headerArt(appId, art);
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  const failed = url === '' || failedUrl === url;
  const letter = name.trim().charAt(0).toUpperCase() || '?';
  return (
    <span className={`art-tile ${size}`}>
      {failed ? (
        <span aria-hidden="true">{letter}</span>
      ) : !load ? null : (
        <img src={url} alt="" loading="lazy" onError={() => setFailedUrl(url)} />
      )}
    </span>
  );
}

export function LiveDot({ size = 8 }: { size?: number }) {
  return <span className="live-dot" style={{ width: size, height: size }} aria-hidden="true" />;
}

export function Placeholder({ label }: { label?: string }) {
  return label ? (
    <div className="placeholder" role="status" aria-busy="true" aria-label={label} />
  ) : (
    <div className="placeholder" aria-hidden="true" />
  );
}
