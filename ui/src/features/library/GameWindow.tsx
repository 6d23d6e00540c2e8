/**
 * The shown games as rows or cover tiles, with only the rows near the view mounted. The covers' columns
 * are worked out here rather than left to the grid's auto-fill, since the window needs them to turn an
 * entry's index into its row.
 */
import { useImperativeHandle, type ReactNode, type Ref } from 'react';
import type { EntryFacts } from '../../data/library/games';
import type { GameEntry } from '../../data/library/types';
import { libraryText } from '../../texts/library';
import { columnsFor } from '../../components/windowed/keyMoves';
import { useWindowedEntries } from '../../components/windowed/useWindowedEntries';
import { CoverTile, GameRow } from './GameItems';
import type { ViewMode } from './LibraryToolbar';

const GAP = 16;
const ROW_HEIGHT = 72;
/** A cover row's padding on both sides together (index.css: .cover-grid .window-row). */
const COVER_ROW_SIDES = 6.4;

/** At least clamp(140 px, 11 % of the grid's width, 270 px) a column, as the view's rule says. */
export function coverColumns(width: number): number {
  return columnsFor(width, Math.min(270, Math.max(140, width * 0.11)), GAP);
}

/**
 * A row's height, gap included, before it is measured: a 2:3 case across the column's width. The estimate
 * is what the row measures, so its measuring moves nothing.
 */
const listRowHeight = () => ROW_HEIGHT;
const coverRowHeight = (width: number, columns: number) =>
  Math.round(((Math.max(width - COVER_ROW_SIDES, 1) - GAP * (columns - 1)) / columns) * 1.5 + GAP);

const gameKey = (entry: GameEntry) => entry.app_id;

export interface GameWindowHandle {
  /** Focuses the game's entry, scrolled into the window; false when the game is not shown. */
  focusGame: (appId: number) => boolean;
}

export interface GameWindowProps {
  view: ViewMode;
  games: readonly GameEntry[];
  /** The user's sort, filters, search and view that chose `games`: a new one shows them from the top. */
  order: string;
  factsOf: (entry: GameEntry) => EntryFacts;
  runningAppId: number | null;
  /** The height the sticky toolbar covers at the top of the scrolling box. */
  coveredTop: number;
  onOpen: (entry: GameEntry) => void;
  onMenu: (entry: GameEntry, x: number, y: number) => void;
  ref?: Ref<GameWindowHandle>;
}

/** Mounted anew for each view, so the rows' measured heights of one view never stand in for the other's. */
export function GameWindow({
  view,
  games,
  order,
  factsOf,
  runningAppId,
  coveredTop,
  onOpen,
  onMenu,
  ref,
}: GameWindowProps) {
  const windowed = useWindowedEntries({
    items: games,
    keyOf: gameKey,
    order,
    columnsFor: view === 'covers' ? coverColumns : undefined,
    rowHeight: view === 'covers' ? coverRowHeight : listRowHeight,
    coveredTop,
    // A row of covers is a screenful's third, of up to a dozen tiles with their art and estimates.
    overscanRows: view === 'covers' ? 1 : undefined,
  });
  useImperativeHandle(ref, () => ({ focusGame: windowed.focusKey }), [windowed.focusKey]);
  const Item = view === 'covers' ? CoverTile : GameRow;
  const item = (entry: GameEntry, index: number): ReactNode => (
    <Item
      key={entry.app_id}
      entry={entry}
      facts={factsOf(entry)}
      isRunning={entry.app_id === runningAppId}
      tabbable={windowed.isTabbable(index)}
      onOpen={onOpen}
      onMenu={onMenu}
    />
  );
  return (
    <div
      className={view === 'covers' ? 'cover-grid' : 'game-list'}
      role="list"
      aria-label={libraryText.gamesLabel}
      {...windowed.listProps}
    >
      {/* Flat keyed children: an array per row would key its entries by the row's slot among the mounted
          rows, so the kept focused entry would be mounted anew, losing the focus, whenever its slot moved. */}
      {windowed.rows.flatMap((row) =>
        view === 'covers' ? (
          <div
            key={row.index}
            ref={windowed.measureRow}
            data-index={row.index}
            className="window-row"
            style={{
              transform: `translateY(${row.offset}px)`,
              gridTemplateColumns: `repeat(${windowed.columns}, minmax(0, 1fr))`,
            }}
          >
            {row.entries.map(({ item: entry, index }) => (
              <div key={entry.app_id} {...windowed.itemProps(index)}>
                {item(entry, index)}
              </div>
            ))}
          </div>
        ) : (
          row.entries.map(({ item: entry, index }) => (
            <div
              key={entry.app_id}
              ref={windowed.measureRow}
              data-index={row.index}
              className="window-row"
              style={{ transform: `translateY(${row.offset}px)` }}
              {...windowed.itemProps(index)}
            >
              {item(entry, index)}
            </div>
          ))
        ),
      )}
    </div>
  );
}
