/** One cloth-bound book: its spine, bands, title and bookmark, its cover face, and the pull towards the viewer. */
import { memo, useEffect, useRef, useState, type CSSProperties } from 'react';
import type { ArtRecord, GameEntry } from '../../../../data/library/types';
import { Cover } from '../../Cover';
import { bandVariant, fallbackCloth } from './bookHash';
import { clothFor, rememberCloth, rememberedCloth } from './clothColour';

export interface BookProps {
  game: GameEntry;
  art: ArtRecord | undefined;
  left: number;
  top: number;
  width: number;
  height: number;
  /** The pose when pulled: how far forward, how far up, and the scale to the pulled height. */
  forward: number;
  lift: number;
  scale: number;
  pulled: boolean;
  /** Drawn above its neighbours: pulled, or still on its way back. */
  raised: boolean;
  hidden: boolean;
  index: number;
  onHover: (index: number) => void;
  onOpen: (index: number, coverFace: HTMLElement | null) => void;
}

/** The cloth colour: the palette entry until the cover loads, then the colour taken from that image. */
function useCloth(appId: number): [string, (url: string) => void] {
  const [cloth, setCloth] = useState(() => rememberedCloth(appId) ?? fallbackCloth(appId));
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (url === null) return;
    let live = true;
    void clothFor(url).then((colour) => {
      if (!colour) return;
      rememberCloth(appId, colour);
      if (live) setCloth(colour);
    });
    return () => {
      live = false;
    };
  }, [appId, url]);
  return [cloth, setUrl];
}

/** Memoised: a focus step re-renders only the book that leaves and the one that is pulled. */
export const Book = memo(function Book(props: BookProps) {
  const { game, width, height, pulled } = props;
  const [cloth, onCoverLoaded] = useCloth(game.app_id);
  // A book already focused when first drawn starts pulled, without the motion.
  const [instant, setInstant] = useState(pulled);
  useEffect(() => {
    if (!instant) return;
    const frame = requestAnimationFrame(() => setInstant(false));
    return () => cancelAnimationFrame(frame);
  }, [instant]);
  const classes = ['book', `band-${bandVariant(game.app_id)}`];
  if (pulled) classes.push('pulled');
  if (props.raised) classes.push('raised');
  if (instant) classes.push('instant');
  const style = {
    left: props.left,
    top: props.top,
    width,
    height,
    visibility: props.hidden ? 'hidden' : undefined,
    '--cloth': cloth,
    '--forward': `${props.forward}px`,
    '--lift': `${props.lift}px`,
    '--pull-scale': props.scale,
    '--thickness': `${width}px`,
    '--cover-width': `${(2 / 3) * height}px`,
  } as CSSProperties;
  const face = useRef<HTMLSpanElement>(null);
  return (
    <button
      type="button"
      className={classes.join(' ')}
      style={style}
      aria-label={game.name}
      // A move, not an enter: the scene sliding under a resting pointer is no hover.
      onMouseMove={() => props.onHover(props.index)}
      onClick={() => props.onOpen(props.index, face.current)}
    >
      <span className="book-move">
        <span className="book-turn">
          <span className="book-spine">
            <span className="book-title" style={{ fontSize: Math.min(0.52 * width, 0.07 * height) }}>
              {game.name}
            </span>
            {game.installed && (
              <span className="book-ribbon" style={{ width: Math.max(3, 0.2 * width), height: 0.09 * height }} />
            )}
          </span>
          <span className="book-cover-face" ref={face}>
            <Cover appId={game.app_id} name={game.name} art={props.art} onLoaded={onCoverLoaded} />
            <span className="book-paper-grain" />
          </span>
          <span className="book-top" />
        </span>
      </span>
    </button>
  );
});
