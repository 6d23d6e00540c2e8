/** The bookshelf theme: each pivot a bookcase of three shelves; the focused book is pulled out and turned. */
import { startTransition, useEffect, useMemo, useRef, useState, type WheelEvent } from 'react';
import { BrandMark } from '../../../../components/BrandMark';
import { bookshelfText, loungeText, shelfText } from '../../../../texts/lounge';
import { Clock, HintBar } from '../../HintBar';
import { allGames, sortHint } from '../../pivots';
import type { ThemeProps } from '../contract';
import { PadGlyph, useStableCallback, windowSize } from '../common';
import { useMeasuredSize } from '../../../../components/useMeasuredSize';
import { usePivotFocus, useThemeKeys } from '../pivotFocus';
import { slotsOf, spanAround } from '../windowing';
import { Book } from './Book';
import { NameTag } from './NameTag';
import {
  BOOK_SHELVES,
  bookMetrics,
  bookMove,
  booksInView,
  caseGeometry,
  clampOffset,
  fillShelves,
  followBook,
} from './bookMetrics';
import './bookshelf.css';

const NO_HEADER = { width: 0, height: 0 };

/** How long a returning book stays drawn above its neighbours. */
export const RETURN_MS = 636;

function useReturning(focusedId: number | null): number | null {
  const [returning, setReturning] = useState<number | null>(null);
  const previous = useRef(focusedId);
  useEffect(() => {
    const left = previous.current;
    previous.current = focusedId;
    if (left === null || left === focusedId) return;
    // A transition, as the lighting report's: this effect runs inside each focus step's commit, and an
    // urgent update here would join the next key's render, so a run of keys handled back to back would chain
    // commits until React stops them as an endless update loop and the press that throws moves nothing.
    startTransition(() => setReturning(left));
    const timer = setTimeout(() => setReturning((r) => (r === left ? null : r)), RETURN_MS);
    return () => clearTimeout(timer);
  }, [focusedId]);
  return returning;
}

export function BookshelfTheme(props: ThemeProps) {
  const { pivots, art, selectedAppId } = props;
  const focus = usePivotFocus(props);
  const { pivot, games, at, focused, slide: direction } = focus;
  const [offset, setOffset] = useState(0);
  const scene = useRef<HTMLDivElement>(null);
  const header = useRef<HTMLElement>(null);
  const { width: W, height: H } = useMeasuredSize(scene, windowSize);
  // The header starts at the scene's top, so its height is where the room under it begins.
  const { height: headerBottom } = useMeasuredSize(header, NO_HEADER);
  const all = allGames(pivots);
  const metrics = useMemo(() => bookMetrics(all), [all]);
  const geometry = caseGeometry(W, H, headerBottom);
  const m = geometry.unit;
  const filling = useMemo(
    () =>
      fillShelves(
        games.map((g) => (metrics.get(g.app_id)?.thickness ?? 0.17) * m),
        W,
        geometry.sideMargin,
        geometry.gap,
      ),
    [games, metrics, m, W, geometry.sideMargin, geometry.gap],
  );
  const scroll = clampOffset(offset, filling.contentWidth, W);
  const returning = useReturning(focused?.app_id ?? null);

  const reveal = (index: number) => {
    const book = filling.books[index];
    if (book) setOffset(followBook(scroll, book, geometry, filling.contentWidth, W));
  };
  const focusTo = (next: number, follow: boolean) => {
    focus.setFocus(next);
    if (follow) reveal(next);
  };

  const hoverBook = useStableCallback((index: number) => {
    if (index !== at) focusTo(index, false);
  });
  const openBook = useStableCallback((index: number, face: HTMLElement | null) =>
    props.onOpenGame(games[index]!, games, face?.getBoundingClientRect()),
  );
  const coverRect = () => scene.current?.querySelector('.book.pulled .book-cover-face')?.getBoundingClientRect();

  useThemeKeys(props, focus, {
    move: (step, from) => bookMove(step, from, filling.books),
    focusTo,
    reveal,
    onReset: () => setOffset(0),
    openFrom: coverRect,
  });

  const onWheel = (event: WheelEvent) => {
    const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
    setOffset(clampOffset(scroll + delta, filling.contentWidth, W));
  };

  const span = filling.contentWidth + 2 * W;
  const focusedBook = filling.books[at];
  // The books in view, and the focused one with every book a direction can reach from it.
  const drawn = slotsOf([
    ...booksInView(filling.books, geometry.sideMargin, scroll, W),
    spanAround(at, 1, games.length),
    ...(['up', 'down'] as const).map((way) => spanAround(bookMove(way, at, filling.books), 0, games.length)),
  ]);

  return (
    <section className="lounge-screen bookshelf-theme">
      <header className="theme-header" ref={header}>
        <BrandMark />
        <span className="theme-spacer" />
        <Clock />
      </header>
      <div className="brass-plate">
        <PadGlyph button="prevTab" />
        <span>
          {(pivot?.label ?? '').toUpperCase()}
          <small>{games.length}</small>
        </span>
        <PadGlyph button="nextTab" />
      </div>
      <div className="bookshelf-scene" ref={scene} onWheel={onWheel}>
        <div
          key={pivot?.key}
          className={`bookshelf-track ${direction}`}
          style={{ transform: `translateX(${-scroll}px)` }}
        >
          <div className="bookcase-back" style={{ left: -W, width: span, top: 0.3 * geometry.shelfHeight, height: H }}>
            {Array.from({ length: BOOK_SHELVES }, (_, k) => (
              <div key={k}>
                <div
                  className="bookcase-shadow"
                  style={{
                    top: geometry.boardTop(k) - geometry.shelfHeight + geometry.board - 0.3 * geometry.shelfHeight,
                    height: 0.4 * geometry.shelfHeight,
                  }}
                />
                <div
                  className="bookcase-board-top"
                  style={{
                    top: geometry.boardTop(k) - geometry.boardDepth - 0.3 * geometry.shelfHeight,
                    height: geometry.boardDepth,
                  }}
                />
              </div>
            ))}
          </div>
          {drawn.map((i) => {
            const book = filling.books[i]!;
            const game = games[i]!;
            const height = (metrics.get(game.app_id)?.height ?? 0.55) * m;
            const base = geometry.bookBase(book.shelf);
            const pulled = i === at;
            return (
              <Book
                key={game.app_id}
                game={game}
                art={art(game.app_id)}
                left={geometry.sideMargin + book.x}
                top={base - height}
                width={book.thickness}
                height={height}
                forward={geometry.forward}
                lift={geometry.liftedBottom(book.shelf) - base}
                scale={geometry.pulledHeight / height}
                pulled={pulled}
                raised={pulled || returning === game.app_id}
                hidden={pulled && selectedAppId === game.app_id}
                index={i}
                onHover={hoverBook}
                onOpen={openBook}
              />
            );
          })}
          <div className="bookcase-front" style={{ left: -W, width: span }}>
            <div
              className="bookcase-top-board"
              style={{ top: 0.3 * geometry.shelfHeight - 1.4 * geometry.board, height: 1.4 * geometry.board }}
            />
            {Array.from({ length: BOOK_SHELVES }, (_, k) => (
              <div key={k} className="bookcase-board" style={{ top: geometry.boardTop(k), height: geometry.board }} />
            ))}
          </div>
          {focused && focusedBook && selectedAppId !== focused.app_id && (
            <NameTag
              game={focused}
              centre={geometry.sideMargin + focusedBook.x + focusedBook.thickness / 2}
              top={geometry.liftedBottom(focusedBook.shelf) + 0.036 * m}
              unit={m}
              offset={scroll}
              sceneWidth={W}
            />
          )}
        </div>
        {games.length === 0 && <p className="theme-empty">{bookshelfText.empty}</p>}
      </div>
      <HintBar
        hints={[
          { button: 'confirm', label: shelfText.details, keyName: 'Enter' },
          { button: 'sort', label: sortHint(props.sort), keyName: 'S' },
          { button: 'menu', label: loungeText.menu, keyName: 'M' },
        ]}
      />
    </section>
  );
}
