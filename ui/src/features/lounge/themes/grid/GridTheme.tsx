/** The grid theme: category tabs over a cover grid; the focused tile is enlarged and ringed. */
import { memo, useEffect, useRef, useState } from 'react';
import type { ArtRecord, GameEntry } from '../../../../data/types';
import { BrandMark } from '../../../../components/BrandMark';
import { DIRECTIONS, useActionHandler } from '../../../../input/actions';
import { playSound } from '../../../../sound/playback';
import { gridText, loungeText } from '../../../../texts/lounge';
import { Cover } from '../../Cover';
import { Clock, HintBar } from '../../HintBar';
import { sortHint } from '../../pivots';
import type { ThemeProps } from '../contract';
import { PadGlyph, scrollNearest, useFocusReport, useMeasuredSize, useStableCallback, wrapIndex } from '../common';
import { followSelection, gridColumns, gridMove, INITIAL_COLUMNS } from './gridState';
import './grid.css';

interface TileProps {
  game: GameEntry;
  index: number;
  art: ArtRecord | undefined;
  pending: boolean;
  focused: boolean;
  onHover: (index: number) => void;
  onOpen: (index: number) => void;
}

/** One tile; memoised, so a focus step re-renders only the two tiles whose focus changed. */
const GridTile = memo(function GridTile({ game, index, art, pending, focused, onHover, onOpen }: TileProps) {
  return (
    <button
      type="button"
      className={focused ? 'grid-tile focused' : 'grid-tile'}
      onMouseEnter={() => onHover(index)}
      onClick={() => onOpen(index)}
    >
      <Cover appId={game.app_id} name={game.name} art={art} lazy />
      {pending && <span className="grid-badge update">{gridText.update}</span>}
      {!game.installed && <span className="grid-badge missing">{gridText.notInstalled}</span>}
    </button>
  );
});

export function GridTheme(props: ThemeProps) {
  const { pivots, art, isPending, inputEnabled, selectedAppId } = props;
  const [pivotIndex, setPivotIndex] = useState(0);
  const [focus, setFocus] = useState(0);
  const area = useRef<HTMLDivElement>(null);
  const measured = useMeasuredSize(area, { width: 0, height: 0 });
  const columns = measured.width > 0 ? gridColumns(measured.width) : INITIAL_COLUMNS;
  const pivot = pivots[Math.min(pivotIndex, pivots.length - 1)];
  const games = pivot?.games ?? [];
  const at = Math.max(0, Math.min(games.length - 1, focus));
  const focused = games[at] ?? null;
  const tabBar = useRef<HTMLDivElement>(null);
  useFocusReport(focused, props.onFocusGame);

  const focusTo = (next: number) => {
    if (next === at) return;
    setFocus(next);
    playSound('move');
  };

  useEffect(() => {
    if (selectedAppId === null) return;
    const target = followSelection(pivots, pivotIndex, selectedAppId);
    if (!target) return;
    setPivotIndex(target.pivot);
    setFocus(target.focus);
    // Only a change of the open game moves the grid, not a new pivot list.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [selectedAppId]);

  useEffect(() => {
    scrollNearest(area.current?.querySelector('.grid-tile.focused'));
  }, [at, pivotIndex]);
  useEffect(() => {
    const tab = tabBar.current?.querySelector('.grid-tab.current');
    if (tab && 'scrollIntoView' in tab) tab.scrollIntoView({ inline: 'center', block: 'nearest', behavior: 'smooth' });
  }, [pivotIndex]);

  const selectPivot = (index: number) => {
    setPivotIndex(index);
    setFocus(0);
  };

  const hoverTile = useStableCallback((index: number) => setFocus(index));
  const openTile = useStableCallback((index: number) => props.onOpenGame(games[index]!, games));

  useActionHandler((action) => {
    if (DIRECTIONS.has(action)) return focusTo(gridMove(action, at, games.length, columns));
    switch (action) {
      case 'prevTab':
      case 'nextTab':
        playSound('switch');
        selectPivot(wrapIndex(pivotIndex, action === 'prevTab' ? -1 : 1, pivots.length));
        break;
      case 'confirm':
        if (!focused) return;
        playSound('open');
        props.onOpenGame(focused, games);
        break;
      case 'back':
        focusTo(0);
        break;
      case 'sort':
        playSound('switch');
        props.onCycleSort();
        setFocus(0);
        break;
      case 'menu':
        playSound('open');
        props.onOpenMenu();
        break;
      default:
        break;
    }
  }, inputEnabled);

  return (
    <section className="lounge-screen grid-theme">
      <header className="theme-header">
        <BrandMark />
        <span className="theme-spacer" />
        <Clock />
      </header>
      <div className="grid-tabs" role="tablist" aria-label={gridText.categories} ref={tabBar}>
        <PadGlyph button="prevTab" />
        {pivots.map((p, i) => (
          <button
            key={p.key}
            type="button"
            role="tab"
            aria-selected={i === pivotIndex}
            className={i === pivotIndex ? 'grid-tab current' : 'grid-tab'}
            onClick={() => selectPivot(i)}
          >
            {p.label}
            <small>{p.games.length}</small>
          </button>
        ))}
        <PadGlyph button="nextTab" />
      </div>
      <div className="grid-area" ref={area} style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}>
        {games.length === 0 && <p className="theme-empty">{gridText.empty}</p>}
        {games.map((game, i) => (
          <GridTile
            key={game.app_id}
            game={game}
            index={i}
            art={art(game.app_id)}
            pending={isPending(game.app_id)}
            focused={i === at}
            onHover={hoverTile}
            onOpen={openTile}
          />
        ))}
      </div>
      <p className="grid-focused-name">{focused?.name ?? ''}</p>
      <HintBar
        hints={[
          { button: 'confirm', label: gridText.details, keyName: 'Enter' },
          { button: 'sort', label: sortHint(props.sort), keyName: 'S' },
          { button: 'menu', label: loungeText.menu, keyName: 'M' },
        ]}
      />
    </section>
  );
}
