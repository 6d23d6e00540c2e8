/** The bookshelf theme: each pivot a bookcase of three shelves; the focused book is pulled out and turned. */
import { useEffect, useMemo, useRef, useState, type WheelEvent } from 'react';
import { BrandMark } from '../../../../components/BrandMark';
import { DIRECTIONS, useActionHandler } from '../../../../input/actions';
import { playSound } from '../../../../sound/playback';
import { bookshelfText, loungeText, shelfText } from '../../../../texts/lounge';
import { Clock, HintBar } from '../../HintBar';
import { allGames, loungePlaytime, sortHint } from '../../pivots';
import type { ThemeProps } from '../contract';
import { PadGlyph, useFocusReport, useMeasuredSize, useStableCallback, wrapIndex } from '../common';
import { Book } from './Book';
import {
  BOOK_SHELVES,
  bookDrawn,
  bookMetrics,
  bookMove,
  caseGeometry,
  clampOffset,
  fillShelves,
  followBook,
} from './bookMetrics';
import './bookshelf.css';

const SCENE_FALLBACK = { width: 1600, height: 720 };
/** How long a returning book stays drawn above its neighbours. */
export const RETURN_MS = 636;

function useReturning(focusedId: number | null): number | null {
  const [returning, setReturning] = useState<number | null>(null);
  const previous = useRef(focusedId);
  useEffect(() => {
    const left = previous.current;
    previous.current = focusedId;
    if (left === null || left === focusedId) return;
    setReturning(left);
    const timer = setTimeout(() => setReturning((r) => (r === left ? null : r)), RETURN_MS);
    return () => clearTimeout(timer);
  }, [focusedId]);
  return returning;
}

export function BookshelfTheme(props: ThemeProps) {
  const { pivots, art, inputEnabled, selectedAppId } = props;
  const [bookcase, setBookcase] = useState(0);
  const [focus, setFocus] = useState(0);
  const [direction, setDirection] = useState<'from-right' | 'from-left'>('from-right');
  const [offset, setOffset] = useState(0);
  const scene = useRef<HTMLDivElement>(null);
  const { width: W, height: H } = useMeasuredSize(scene, SCENE_FALLBACK);
  const all = allGames(pivots);
  const metrics = useMemo(() => bookMetrics(all), [all]);
  const pivot = pivots[Math.min(bookcase, pivots.length - 1)];
  const games = useMemo(() => pivot?.games ?? [], [pivot]);
  const geometry = caseGeometry(W, H);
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
  const at = Math.max(0, Math.min(games.length - 1, focus));
  const focused = games[at] ?? null;
  const scroll = clampOffset(offset, filling.contentWidth, W);
  const returning = useReturning(focused?.app_id ?? null);
  useFocusReport(focused, props.onFocusGame);

  const focusTo = (next: number, follow: boolean) => {
    setFocus(next);
    const book = filling.books[next];
    if (follow && book) setOffset(followBook(scroll, book, geometry, filling.contentWidth, W));
  };

  useEffect(() => {
    if (selectedAppId === null) return;
    const index = games.findIndex((g) => g.app_id === selectedAppId);
    if (index >= 0) focusTo(index, true);
    // Only a change of the open game moves the bookcase.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [selectedAppId]);

  const hoverBook = useStableCallback((index: number) => focusTo(index, false));
  const openBook = useStableCallback((index: number, face: HTMLElement | null) =>
    props.onOpenGame(games[index]!, games, face?.getBoundingClientRect()),
  );
  const coverRect = () => scene.current?.querySelector('.book.pulled .book-cover-face')?.getBoundingClientRect();

  useActionHandler((action) => {
    if (DIRECTIONS.has(action) || action === 'back') {
      const next = action === 'back' ? 0 : bookMove(action as 'left', at, filling.books);
      if (next !== at && games.length > 0) {
        playSound('move');
        focusTo(next, true);
      }
      return;
    }
    switch (action) {
      case 'prevTab':
      case 'nextTab':
        playSound('switch');
        setBookcase(wrapIndex(bookcase, action === 'prevTab' ? -1 : 1, pivots.length));
        setDirection(action === 'prevTab' ? 'from-left' : 'from-right');
        setFocus(0);
        setOffset(0);
        break;
      case 'confirm':
        if (!focused) return;
        playSound('open');
        props.onOpenGame(focused, games, coverRect());
        break;
      case 'sort':
        playSound('switch');
        props.onCycleSort();
        setFocus(0);
        setOffset(0);
        break;
      case 'menu':
        playSound('open');
        props.onOpenMenu();
        break;
      default:
        break;
    }
  }, inputEnabled);

  const onWheel = (event: WheelEvent) => {
    const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
    setOffset(clampOffset(scroll + delta, filling.contentWidth, W));
  };

  const span = filling.contentWidth + 2 * W;
  const focusedBook = filling.books[at];

  return (
    <section className="lounge-screen bookshelf-theme">
      <header className="theme-header">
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
          key={bookcase}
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
          {filling.books.map((book, i) => {
            const game = games[i]!;
            if (!bookDrawn(book, geometry.sideMargin, scroll, W)) return null;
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
            <span
              className="book-name-tag"
              style={{
                left: geometry.sideMargin + focusedBook.x + focusedBook.thickness / 2,
                top: geometry.liftedBottom(focusedBook.shelf) + 0.036 * m,
                height: 0.16 * m,
                fontSize: 0.095 * m,
              }}
            >
              <span>{focused.name}</span>
              {!focused.bnet && <span className="book-name-playtime">{loungePlaytime(focused.playtime_minutes)}</span>}
            </span>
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
