/**
 * The bookshelf's details layout: the book flies from its place on the shelf to the centre and opens; the
 * inside of the cover holds the store description and credits, the right page the facts and the actions.
 */
import { useEffect, useState, type CSSProperties } from 'react';
import { useStoreAbout } from '../../../../data/library/storeInfo';
import { bookshelfText, loungeText } from '../../../../texts/lounge';
import { Cover } from '../../Cover';
import type { DetailsLayoutProps } from '../../DetailsScreen';
import { fallbackCloth } from './bookHash';
import { knownCloth } from './clothColour';
import { coverCandidates } from '../../../../data/library/games';
import { creditsLine } from './credits';

/** The book's size unit in px for a window size: min(76vh, 52vw). */
export function bookUnit(width: number, height: number): number {
  return Math.min(0.76 * height, 0.52 * width);
}

/** The transform that puts the closed book's cover (centred on screen, u tall) over the shelf's cover face. */
export function flyFrom(rect: DOMRect, width: number, height: number, unit: number): string {
  const dx = rect.left + rect.width / 2 - width / 2;
  const dy = rect.top + rect.height / 2 - height / 2;
  return `translate(${dx}px, ${dy}px) scale(${rect.height / unit})`;
}

function useCloth(appId: number, art: DetailsLayoutProps['art']): string {
  const [cloth, setCloth] = useState(() => fallbackCloth(appId));
  useEffect(() => {
    let live = true;
    for (const url of coverCandidates(appId, art)) {
      void knownCloth(url)?.then((colour) => {
        if (live && colour) setCloth(colour);
      });
    }
    return () => {
      live = false;
    };
  }, [appId, art]);
  return cloth;
}

function AboutPage({ game }: { game: DetailsLayoutProps['game'] }) {
  const steam = !game.bnet;
  const about = useStoreAbout(game.app_id, steam);
  let body;
  if (!steam) body = <p>{bookshelfText.playedThroughBattlenet}</p>;
  else if (about.isPending) {
    body = (
      <div className="book-placeholder" aria-hidden="true">
        {[100, 94, 97, 70].map((w) => (
          <span key={w} style={{ width: `${w}%` }} />
        ))}
      </div>
    );
  } else if (about.data?.description) body = <p className="book-description">{about.data.description}</p>;
  else body = <p>{bookshelfText.noDescription}</p>;
  const credits = steam ? creditsLine(about.data) : '';
  return (
    <div className="book-about-paper" role="region" aria-label={bookshelfText.aboutThisGame}>
      <h3>{bookshelfText.aboutThisGame}</h3>
      {body}
      {credits !== '' && <p className="book-credits">{credits}</p>}
    </div>
  );
}

export function OpenBook({
  game,
  art,
  pending,
  facts,
  actions,
  focus,
  onHover,
  onRun,
  status,
  fromRect,
}: DetailsLayoutProps) {
  const cloth = useCloth(game.app_id, art);
  const [view] = useState(() => ({ width: window.innerWidth, height: window.innerHeight }));
  const unit = bookUnit(view.width, view.height);
  const style = {
    '--u': `${unit}px`,
    '--cloth': cloth,
    '--fly-from': fromRect ? flyFrom(fromRect, view.width, view.height, unit) : 'none',
    '--open-delay': fromRect ? '350ms' : '100ms',
  } as CSSProperties;
  return (
    <section
      className={fromRect ? 'open-book-screen from-shelf' : 'open-book-screen'}
      aria-label={game.name}
      style={style}
    >
      <div className="open-book-backdrop" />
      <div className="open-book-fly">
        <div className="open-book">
          <div className="book-page right" role="region" aria-label={bookshelfText.contents}>
            <span className="book-rule" />
            <h2 className="book-name">{game.name}</h2>
            <p className="book-state">
              <em>{game.installed ? loungeText.chipInstalled : loungeText.chipNotInstalled}</em>
              {pending && <em className="book-pending">{bookshelfText.updatePendingSuffix}</em>}
            </p>
            <dl className="book-facts">
              {facts.map(([label, value]) => (
                <div key={label}>
                  <dt>{label}</dt>
                  <span className="book-leader" />
                  <dd>{value}</dd>
                </div>
              ))}
            </dl>
            <h3 className="book-contents-heading">{bookshelfText.contents}</h3>
            <ol className="book-actions">
              {actions.map((action, i) => (
                <li key={action.key}>
                  <button
                    type="button"
                    className={i === focus ? 'book-action focused' : 'book-action'}
                    onMouseEnter={() => onHover(i)}
                    onClick={() => onRun(action.key)}
                  >
                    <span>{action.label}</span>
                    <span className="book-leader" />
                    <span>{bookshelfText.numerals[i]}</span>
                  </button>
                </li>
              ))}
            </ol>
            <p className="book-status" role="status">
              {status}
            </p>
          </div>
          <div className="book-leaf">
            <div className="book-leaf-front">
              <Cover appId={game.app_id} name={game.name} art={art} />
            </div>
            <div className="book-leaf-inside">
              <AboutPage game={game} />
            </div>
          </div>
        </div>
      </div>
    </section>
  );
}
