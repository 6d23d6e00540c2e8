/** A boxed game case: a spine with the blurred cover and the name, a framed front, and its stickers. */
import { memo, useState } from 'react';
import type { ArtRecord, GameEntry } from '../../../../data/library/types';
import { shelfText } from '../../../../texts/lounge';
import { Cover } from '../../Cover';
import type { Highlight } from './stickers';

export type CasePose = 'shelf' | 'pulled' | 'free';

export function Sticker({ highlight }: { highlight: Highlight }) {
  switch (highlight) {
    case 'update':
      return (
        <span className="case-sticker update">
          {shelfText.update}
          <br />
          {shelfText.ready}
        </span>
      );
    case 'new':
      return <span className="case-sticker new">{shelfText.newRelease}</span>;
    case 'staff':
      return (
        <span className="case-sticker staff">
          {shelfText.staff}
          <br />
          {shelfText.pick}
        </span>
      );
    default:
      return null;
  }
}

export interface GameCaseBoxProps {
  game: GameEntry;
  art: ArtRecord | undefined;
  highlight: Highlight;
  pose: CasePose;
  /** The case width in px: the font, spine depth and stickers scale with it. */
  width: number;
}

/** Memoised: a focus step re-renders only the two cases whose pose changed. */
export const GameCaseBox = memo(function GameCaseBox({ game, art, highlight, pose, width }: GameCaseBoxProps) {
  const [loaded, setLoaded] = useState<string | null>(null);
  const spine = 0.17 * width;
  return (
    <div className={`case-box pose-${pose}`} style={{ fontSize: 0.085 * width, ['--spine' as string]: `${spine}px` }}>
      <div className="case-spine">
        {loaded && <img src={loaded} alt="" aria-hidden="true" />}
        <span className="case-spine-name" style={{ fontSize: 0.6 * spine }}>
          {game.name}
        </span>
      </div>
      <div className="case-front">
        <div className="case-cover" style={{ inset: 0.035 * width }}>
          <Cover appId={game.app_id} name={game.name} art={art} framed onLoaded={setLoaded} />
        </div>
        <div className="case-gloss" />
        <Sticker highlight={highlight} />
        <span className={game.installed ? 'case-sticker owned' : 'case-sticker rent'}>
          {game.installed ? shelfText.installed : shelfText.rentMe}
        </span>
      </div>
    </div>
  );
});
