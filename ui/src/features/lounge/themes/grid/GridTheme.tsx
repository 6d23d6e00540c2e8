/** The grid theme: category tabs over a cover grid; the focused tile is enlarged and ringed. */
import { memo, useEffect, useRef } from 'react';
import type { ArtRecord, GameEntry } from '../../../../data/library/types';
import { BrandMark } from '../../../../components/BrandMark';
import { gridText, loungeText } from '../../../../texts/lounge';
import { Cover } from '../../Cover';
import { Clock, HintBar } from '../../HintBar';
import { sortHint } from '../../pivots';
import type { ThemeProps } from '../contract';
import { PadGlyph, scrollNearest, useStableCallback } from '../common';
import { usePivotFocus, useThemeKeys } from '../pivotFocus';
import { gridMove } from './gridState';
import { useGridRows } from './useGridRows';
import './grid.css';

interface TileProps {
  game: GameEntry;
  index: number;
  row: number;
  column: number;
  art: ArtRecord | undefined;
  pending: boolean;
  focused: boolean;
  onHover: (index: number) => void;
  onOpen: (index: number) => void;
}

/** One tile in its own cell, so the rows before it need not be mounted; memoised, so a focus step re-renders only the two tiles whose focus changed. */
const GridTile = memo(function GridTile({
  game,
  index,
  row,
  column,
  art,
  pending,
  focused,
  onHover,
  onOpen,
}: TileProps) {
  return (
    <button
      type="button"
      className={focused ? 'grid-tile focused' : 'grid-tile'}
      style={{ gridRow: row + 1, gridColumn: column + 1 }}
      // A move, not an enter: tiles scrolling under a resting pointer are no hover.
      onMouseMove={() => onHover(index)}
      onClick={() => onOpen(index)}
    >
      <Cover appId={game.app_id} name={game.name} art={art} lazy />
      {pending && <span className="grid-badge update">{gridText.update}</span>}
      {!game.installed && <span className="grid-badge missing">{gridText.notInstalled}</span>}
    </button>
  );
});

export function GridTheme(props: ThemeProps) {
  const { pivots, art, isPending } = props;
  const focus = usePivotFocus(props);
  const { pivotIndex, games, at, focused } = focus;
  const area = useRef<HTMLDivElement>(null);
  const { columns, rowHeight, rows, onScroll } = useGridRows(area, games.length, at);
  const tabBar = useRef<HTMLDivElement>(null);

  useThemeKeys(props, focus, {
    move: (direction, from) => gridMove(direction, from, games.length, columns),
    focusTo: (index) => focus.setFocus(index),
    followIntoAll: true,
  });

  useEffect(() => {
    scrollNearest(area.current?.querySelector('.grid-tile.focused'));
  }, [at, pivotIndex]);
  useEffect(() => {
    const tab = tabBar.current?.querySelector('.grid-tab.current');
    if (tab && 'scrollIntoView' in tab) tab.scrollIntoView({ inline: 'center', block: 'nearest', behavior: 'smooth' });
  }, [pivotIndex]);

  const hoverTile = useStableCallback((index: number) => {
    if (index !== at) focus.setFocus(index);
  });
  const openTile = useStableCallback((index: number) => props.onOpenGame(games[index]!, games));

  const tiles = rows.flatMap((row) =>
    games.slice(row * columns, (row + 1) * columns).map((game, column) => {
      const i = row * columns + column;
      return (
        <GridTile
          key={game.app_id}
          game={game}
          index={i}
          row={row}
          column={column}
          art={art(game.app_id)}
          pending={isPending(game.app_id)}
          focused={i === at}
          onHover={hoverTile}
          onOpen={openTile}
        />
      );
    }),
  );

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
            onClick={() => focus.showPivot(i, i < pivotIndex ? 'from-left' : 'from-right')}
          >
            {p.label}
            <small>{p.games.length}</small>
          </button>
        ))}
        <PadGlyph button="nextTab" />
      </div>
      <div
        className="grid-area"
        ref={area}
        onScroll={onScroll}
        style={{
          gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
          // Every row keeps its height whether its tiles are mounted or not, so the scroll range stays whole.
          gridTemplateRows:
            rowHeight === null || games.length === 0
              ? undefined
              : `repeat(${Math.ceil(games.length / columns)}, ${rowHeight}px)`,
        }}
      >
        {games.length === 0 && <p className="theme-empty">{gridText.empty}</p>}
        {tiles}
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
