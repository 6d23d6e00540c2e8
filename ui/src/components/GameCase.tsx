/**
 * A game case: a 2:3 frame with a hinge and a sheen, its cover art tried address by address. A pulsing
 * placeholder shows until an image loads; when every address failed, the name's first letter stands in.
 */
import { useState, type ReactNode } from 'react';

export interface CoverChain {
  url: string | null;
  loaded: boolean;
  failed: boolean;
  onLoad: () => void;
  onError: () => void;
}

/** Walks the candidates on failure; a different list starts again from its first address. */
export function useCoverChain(candidates: readonly string[]): CoverChain {
  const listKey = candidates.join('\n');
  const [state, setState] = useState({ listKey, index: 0, loaded: false });
  const current = state.listKey === listKey ? state : { listKey, index: 0, loaded: false };
  if (current !== state) setState(current);
  const failed = current.index >= candidates.length;
  return {
    url: failed ? null : (candidates[current.index] ?? null),
    loaded: current.loaded,
    failed,
    onLoad: () => setState((s) => (s.listKey === listKey ? { ...s, loaded: true } : s)),
    onError: () => setState((s) => (s.listKey === listKey ? { ...s, index: s.index + 1, loaded: false } : s)),
  };
}

export function caseLetter(name: string): string {
  return name.trim().charAt(0).toUpperCase() || '?';
}

/** With `load` false the placeholder stays and no image is asked for (a tile far from the visible area). */
export function GameCase({
  name,
  candidates,
  size = 'tile',
  band,
  load = true,
  children,
}: {
  name: string;
  candidates: readonly string[];
  size?: 'tile' | 'large';
  band?: ReactNode;
  load?: boolean;
  children?: ReactNode;
}) {
  const cover = useCoverChain(candidates);
  return (
    <div className={`game-case ${size}`}>
      <div className="case-art">
        {cover.failed ? (
          <span className="case-letter" aria-hidden="true">
            {caseLetter(name)}
          </span>
        ) : (
          <>
            {/* It pulses only while an image loads: an idle pulse would restyle the page every frame. */}
            {!cover.loaded && (
              <span className={load ? 'case-placeholder' : 'case-placeholder still'} aria-hidden="true" />
            )}
            {load && (
              <img
                key={cover.url ?? ''}
                src={cover.url ?? undefined}
                alt=""
                loading="lazy"
                decoding="async"
                className={cover.loaded ? 'loaded' : undefined}
                onLoad={cover.onLoad}
                onError={cover.onError}
              />
            )}
          </>
        )}
      </div>
      <span className="case-hinge" aria-hidden="true" />
      <span className="case-sheen" aria-hidden="true" />
      {band}
      {children}
    </div>
  );
}
