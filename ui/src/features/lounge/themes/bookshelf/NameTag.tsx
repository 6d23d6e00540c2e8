/** The focused book's name tag under the pulled book, moved along where centring it would run off the screen. */
import { useRef } from 'react';
import type { GameEntry } from '../../../../data/library/types';
import { loungePlaytime } from '../../pivots';
import { useMeasuredSize } from '../../../../components/useMeasuredSize';
import { nameTagLeft } from './bookMetrics';

const UNMEASURED = { width: 0, height: 0 };

export function NameTag({
  game,
  centre,
  top,
  unit,
  offset,
  sceneWidth,
}: {
  game: GameEntry;
  /** The pulled book's centre and the lifted bottom's tag top, in the track's coordinates. */
  centre: number;
  top: number;
  unit: number;
  /** The track's scroll offset and the scene's width: the part of the track on the screen. */
  offset: number;
  sceneWidth: number;
}) {
  const tag = useRef<HTMLSpanElement>(null);
  const { width } = useMeasuredSize(tag, UNMEASURED);
  return (
    <span
      ref={tag}
      className="book-name-tag"
      style={{
        left: nameTagLeft(centre, width, offset, sceneWidth, 0.06 * unit),
        top,
        height: 0.16 * unit,
        fontSize: 0.095 * unit,
      }}
    >
      <span>{game.name}</span>
      {!game.bnet && <span className="book-name-playtime">{loungePlaytime(game.playtime_minutes)}</span>}
    </span>
  );
}
