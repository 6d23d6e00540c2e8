/** The media bar theme: a row of categories over a vertical game list, a delayed backdrop and the ribbons. */
import { useEffect, useMemo, useState } from 'react';
import { headerArt, heroArt } from '../../../../data/library/games';
import type { GameEntry } from '../../../../data/library/types';
import { useActionHandler } from '../../../../input/actions';
import { playSound } from '../../../../sound/playback';
import { gridText, loungeText, mediaBarText } from '../../../../texts/lounge';
import { Clock, HintBar, type Hint } from '../../HintBar';
import { sortHint } from '../../pivots';
import type { ThemeProps } from '../contract';
import { useFocusReport } from '../common';
import { runMenuOrSort } from '../pivotFocus';
import { clampSpan } from '../windowing';
import { CategoryIcon } from './CategoryIcon';
import {
  buildCategories,
  categoryIndex,
  changeCategory,
  currentEntries,
  enterFolder,
  entryDetail,
  focusIndex,
  INITIAL_BAR,
  keepIndexes,
  leaveFolder,
  moveTo,
  neighbourGame,
  openFolder,
  selectCategory,
  settleBar,
  type BarState,
  type Entry,
  type Step,
} from './mediabarState';
import { OptionsPanel } from './OptionsPanel';
import { RibbonCanvas } from './RibbonCanvas';
import './mediabar.css';

export const BACKDROP_DELAY_MS = 400;
/** Entries shown before the focused one, and the focused one with those after it: all the lists mount. */
const ABOVE = 2;
const CURRENT = 6;

function useBackdrop(game: GameEntry | null): GameEntry | null {
  const [backdrop, setBackdrop] = useState<GameEntry | null>(game);
  useEffect(() => {
    const timer = setTimeout(() => setBackdrop(game), BACKDROP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [game]);
  return backdrop;
}

function Backdrop({ game, art }: { game: GameEntry; art: ThemeProps['art'] }) {
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return (
    <img
      className="mediabar-backdrop"
      src={heroArt(game.app_id, art(game.app_id))}
      alt=""
      onError={() => setFailed(true)}
    />
  );
}

export function MediaBarTheme({
  pivots,
  art,
  isPending,
  sort,
  onCycleSort,
  onOpenMenu,
  onFocusGame,
  inputEnabled,
}: ThemeProps) {
  const categories = useMemo(() => buildCategories(pivots), [pivots]);
  const [stored, setBar] = useState<BarState>(INITIAL_BAR);
  const [sortSeen, setSortSeen] = useState(sort);
  if (sort !== sortSeen) setSortSeen(sort);
  // Kept by key and entry, so that recomputed lists leave the view as it was; a new sort keeps the indexes.
  const bar = settleBar(categories, sort === sortSeen ? stored : keepIndexes(stored));
  if (bar !== stored) setBar(bar);
  const [optionsFor, setOptionsFor] = useState<number | null>(null);
  const entries = currentEntries(categories, bar);
  const at = focusIndex(categories, bar);
  const focusedEntry = entries[at];
  const focusedGame = focusedEntry?.kind === 'game' ? focusedEntry.game : null;
  const folder = openFolder(categories, bar);
  const categoryAt = categoryIndex(categories, bar);
  const category = categories[categoryAt];
  const backdrop = useBackdrop(focusedGame);
  useFocusReport(focusedGame, onFocusGame);

  const apply = ({ state, sound }: Step) => {
    if (sound) playSound(sound);
    setBar(state);
  };

  const confirm = (entry: Entry | undefined) => {
    if (!entry) return;
    if (entry.kind === 'folder') return apply(enterFolder(bar, entry.folder.key));
    playSound('open');
    setOptionsFor(entry.game.app_id);
  };

  useActionHandler(
    (action) => {
      switch (action) {
        case 'left':
          return apply(bar.folderKey !== null ? leaveFolder(bar) : changeCategory(categories, bar, -1));
        case 'right':
          return bar.folderKey === null ? apply(changeCategory(categories, bar, 1)) : undefined;
        case 'prevTab':
        case 'nextTab':
          return apply(changeCategory(categories, bar, action === 'prevTab' ? -1 : 1));
        case 'up':
        case 'down':
          return apply(moveTo(categories, bar, at + (action === 'up' ? -1 : 1)));
        case 'confirm':
          return confirm(focusedEntry);
        case 'secondary':
          return focusedEntry?.kind === 'game' ? confirm(focusedEntry) : undefined;
        case 'back':
          return apply(leaveFolder(bar));
        default:
          return void runMenuOrSort(action, { onOpenMenu, onCycleSort });
      }
    },
    inputEnabled && optionsFor === null,
  );

  const panelEntry =
    optionsFor === null ? undefined : entries.find((e) => e.kind === 'game' && e.game.app_id === optionsFor);
  const panelGame = panelEntry?.kind === 'game' ? panelEntry.game : null;
  // The game left the list (a refetch took it out of its category): the panel closes with it, and with it
  // the hold it has on the theme's input.
  if (optionsFor !== null && panelGame === null) setOptionsFor(null);
  const stepPanel = (by: -1 | 1): boolean => {
    if (optionsFor === null) return false;
    const index = neighbourGame(entries, optionsFor, by);
    const entry = index === null ? undefined : entries[index];
    if (!entry || entry.kind !== 'game') return false;
    setBar(moveTo(categories, bar, index!).state);
    setOptionsFor(entry.game.app_id);
    return true;
  };

  const rowShift = 12 - categoryAt * 10 - (folder ? 16 : 0);
  const aboveSpan = clampSpan(at - ABOVE, at, entries.length);
  const above = entries.slice(aboveSpan.from, aboveSpan.to);
  const currentSpan = clampSpan(at, at + CURRENT, entries.length);
  const current = entries.slice(currentSpan.from, currentSpan.to);
  const listKey = `${bar.category}/${bar.folderKey ?? ''}`;
  const hints: Hint[] = [
    {
      button: 'confirm',
      label: focusedEntry?.kind === 'folder' ? mediaBarText.open : mediaBarText.options,
      keyName: 'Enter',
    },
    ...(folder ? [{ button: 'back' as const, label: loungeText.back, keyName: 'Esc' }] : []),
    { button: 'sort', label: sortHint(sort), keyName: 'S' },
    { button: 'menu', label: loungeText.menu, keyName: 'M' },
  ];

  const row = (entry: Entry, index: number, focused: boolean, clickable: boolean) => {
    const key = entry.kind === 'game' ? `g${entry.game.app_id}` : `f${entry.folder.key}`;
    const title = entry.kind === 'game' ? entry.game.name : entry.folder.label;
    const detail = !focused
      ? null
      : entry.kind === 'game'
        ? entryDetail(entry.game, isPending(entry.game.app_id))
        : `${entry.folder.games.length}${mediaBarText.gamesSuffix}`;
    return (
      <li
        key={key}
        className={focused ? 'mediabar-entry focused' : 'mediabar-entry'}
        onClick={clickable ? () => apply(moveTo(categories, bar, index)) : undefined}
      >
        <span className="mediabar-art">
          {entry.kind === 'game' ? (
            <img
              src={headerArt(entry.game.app_id, art(entry.game.app_id))}
              alt=""
              loading="lazy"
              decoding="async"
              onError={(e) => (e.currentTarget.style.visibility = 'hidden')}
            />
          ) : (
            <CategoryIcon name="folder" />
          )}
        </span>
        <span className="mediabar-entry-text">
          <span className="mediabar-title">{title}</span>
          {detail !== null && <span className="mediabar-detail">{detail}</span>}
        </span>
      </li>
    );
  };

  return (
    <section className={folder ? 'lounge-screen mediabar-theme in-folder' : 'lounge-screen mediabar-theme'}>
      <RibbonCanvas />
      {backdrop && <Backdrop key={backdrop.app_id} game={backdrop} art={art} />}
      <div className="mediabar-shade" />
      <div className="mediabar-clock">
        <Clock withDate />
      </div>
      <div className="mediabar-categories" style={{ transform: `translateX(${rowShift}vw)` }}>
        {categories.map((c, i) => (
          <button
            key={c.key}
            type="button"
            className={i === categoryAt ? 'mediabar-category current' : 'mediabar-category'}
            onClick={() =>
              i !== categoryAt && apply(selectCategory(bar, c.key, i > categoryAt ? 'from-right' : 'from-left'))
            }
          >
            <CategoryIcon name={c.icon} />
            {i === categoryAt && <span>{c.label}</span>}
          </button>
        ))}
      </div>
      {folder && category && (
        <button
          type="button"
          className="mediabar-folder-back"
          aria-label={`${mediaBarText.backTo}${category.label}`}
          onClick={() => apply(leaveFolder(bar))}
        >
          <CategoryIcon name="folder" />
          <span>{folder.label}</span>
        </button>
      )}
      <div key={listKey} className={`mediabar-lists ${bar.direction}`}>
        <ul className="mediabar-above">{above.map((e, i) => row(e, at - above.length + i, false, false))}</ul>
        {entries.length === 0 ? (
          <p className="theme-empty mediabar-empty">{gridText.empty}</p>
        ) : (
          <ul className="mediabar-current">{current.map((e, i) => row(e, at + i, i === 0, true))}</ul>
        )}
      </div>
      <HintBar hints={hints} />
      {panelGame && (
        <OptionsPanel
          key={panelGame.app_id}
          game={panelGame}
          pending={isPending(panelGame.app_id)}
          onStep={stepPanel}
          onClose={() => setOptionsFor(null)}
        />
      )}
    </section>
  );
}
