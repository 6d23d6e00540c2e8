/** The game shelf theme: each pivot an aisle of two shelves of game cases, scrolled by columns. */
import { useMemo, useRef, useState, type CSSProperties, type WheelEvent } from 'react';
import { BrandMark } from '../../../../components/BrandMark';
import { loungeText, shelfText } from '../../../../texts/lounge';
import { useSettingsQuery } from '../../../../data/settings/queries';
import { Clock, HintBar } from '../../HintBar';
import { allGames, sortHint } from '../../pivots';
import type { ThemeProps } from '../contract';
import { PadGlyph, windowSize } from '../common';
import { useMeasuredSize } from '../../../../components/useMeasuredSize';
import { usePivotFocus, useThemeKeys } from '../pivotFocus';
import { clampSpan, slotsOf, spanAround } from '../windowing';
import { useFirstSeen } from '../../../../data/library/firstSeen';
import { GameCaseBox } from './GameCaseBox';
import { useGlowColour } from './glow';
import {
  clampFirst,
  drawnColumns,
  followColumn,
  placeOf,
  SHELVES,
  shelfGeometry,
  shelfMove,
  wheelDelta,
  wheelStep,
} from './shelfGeometry';
import { asShelfLook, highlightOf, staffPicks } from './stickers';
import './shelf.css';

export function ShelfTheme(props: ThemeProps) {
  const { pivots, art, isPending, selectedAppId } = props;
  const focus = usePivotFocus(props);
  const { pivotIndex: aisle, pivot, games, at, focused, slide: direction } = focus;
  const [first, setFirst] = useState(0);
  const wheel = useRef(0);
  const scene = useRef<HTMLDivElement>(null);
  const size = useMeasuredSize(scene, windowSize);
  const [now] = useState(() => Date.now() / 1000);
  const look = asShelfLook(useSettingsQuery().data?.big_screen_shelf_style);
  const firstSeen = useFirstSeen();
  const all = allGames(pivots);
  const picks = useMemo(() => staffPicks(all), [all]);

  const g = shelfGeometry(size.width, size.height, games.length);
  const firstColumn = clampFirst(first, g.columns, g.visible);
  const glow = useGlowColour(look, focused);

  const reveal = (index: number) =>
    setFirst(followColumn(firstColumn, placeOf(index, g.columns).column, g.columns, g.visible));
  const focusTo = (next: number, scroll: boolean) => {
    focus.setFocus(next);
    if (scroll) reveal(next);
  };

  useThemeKeys(props, focus, {
    move: (step, from) => shelfMove(step, from, games.length, g.columns),
    focusTo,
    reveal,
    onReset: () => setFirst(0),
  });

  const onWheel = (event: WheelEvent) => {
    const step = wheelStep(wheel.current, wheelDelta(event.deltaX, event.deltaY));
    wheel.current = step.accumulator;
    if (step.columns !== 0) setFirst(clampFirst(firstColumn + step.columns, g.columns, g.visible));
  };

  const focusPlace = placeOf(at, g.columns);
  const drawn = drawnColumns(firstColumn, g.visible);
  const columns = slotsOf([clampSpan(drawn.from, drawn.to, g.columns), spanAround(focusPlace.column, 1, g.columns)]);
  const cases = [];
  for (const column of columns) {
    for (let shelf = 0; shelf < SHELVES; shelf++) {
      const index = shelf * g.columns + column;
      const game = games[index];
      if (!game) continue;
      const isFocused = index === at;
      const hidden = isFocused && selectedAppId === game.app_id;
      cases.push(
        <button
          key={game.app_id}
          type="button"
          aria-label={game.name}
          className={isFocused ? 'shelf-case focused' : 'shelf-case'}
          style={{
            left: column * g.column,
            top: g.caseBase(shelf) - g.caseHeight,
            width: g.caseWidth,
            height: g.caseHeight,
            visibility: hidden ? 'hidden' : undefined,
          }}
          // A move, not an enter: cases scrolling under a resting pointer are no hover.
          onMouseMove={() => {
            if (!isFocused) focusTo(index, false);
          }}
          onClick={() => props.onOpenGame(game, games)}
        >
          <GameCaseBox
            game={game}
            art={art(game.app_id)}
            highlight={highlightOf(game.app_id, isPending(game.app_id), firstSeen, picks, now)}
            pose={isFocused ? 'pulled' : 'shelf'}
            width={g.caseWidth}
          />
        </button>,
      );
      if (!isFocused) {
        cases.push(
          <span
            key={`tag${game.app_id}`}
            className="shelf-price-tag"
            style={{
              left: column * g.column + 0.34 * g.caseWidth,
              top: g.lipTop(shelf) + 0.3 * g.lipHeight,
              width: 0.3 * g.caseWidth,
              height: 0.4 * g.lipHeight,
            }}
          />,
        );
      }
    }
  }

  const span = g.columns * g.column;
  // Posts stand between every fifth column; only those beside the drawn columns are mounted.
  const posts = [];
  for (let c = 5 * Math.ceil(Math.max(0, drawn.from) / 5); c <= Math.min(g.columns, drawn.to); c += 5) posts.push(c);
  const style = { ['--glow' as string]: glow ?? 'var(--accent-300)' } as CSSProperties;

  return (
    <section className={`lounge-screen shelf-theme look-${look}`} style={style}>
      <header className="theme-header">
        <BrandMark />
        <span className="theme-spacer" />
        <Clock />
      </header>
      <div className="shelf-sign">
        <PadGlyph button="prevTab" />
        <span>
          {`${shelfText.aisle}${aisle + 1} \u00b7 ${(pivot?.label ?? '').toUpperCase()}`}
          <small>{games.length}</small>
        </span>
        <PadGlyph button="nextTab" />
      </div>
      <div className="shelf-scene" ref={scene} onWheel={onWheel}>
        <div
          key={pivot?.key}
          className={`shelf-track ${direction}`}
          style={{ transform: `translateX(${g.leftMargin - firstColumn * g.column}px)` }}
        >
          <div className="shelf-unit" style={{ left: -size.width, width: span + 2 * size.width, height: size.height }}>
            <div className="shelf-backboard" style={{ top: 0.2 * g.shelfHeight - 0.7 * g.rail }} />
            <div className="shelf-cap" style={{ top: 0.2 * g.shelfHeight - 0.7 * g.rail, height: 0.7 * g.rail }} />
            {posts.map((c) => (
              <span
                key={c}
                className="shelf-post"
                style={{
                  left: size.width + c * g.column - 0.5 * Math.max(6, 0.55 * (g.column - g.caseWidth)),
                  width: Math.max(6, 0.55 * (g.column - g.caseWidth)),
                }}
              />
            ))}
            {[0, 1].map((k) => (
              <div key={k}>
                <div
                  className="shelf-top-shadow"
                  style={{
                    top: g.railTop(k) - 0.07 * g.shelfHeight - 0.14 * g.shelfHeight,
                    height: 0.14 * g.shelfHeight,
                  }}
                />
                <div
                  className="shelf-top"
                  style={{ top: g.railTop(k) - 0.07 * g.shelfHeight, height: 0.07 * g.shelfHeight }}
                />
                <div className="shelf-under" style={{ top: g.railTop(k) + g.rail, height: 0.42 * g.shelfHeight }} />
              </div>
            ))}
          </div>
          {cases}
          {[0, 1].map((k) => (
            <div
              key={k}
              className="shelf-lip"
              style={{ left: -size.width, width: span + 2 * size.width, top: g.lipTop(k), height: g.lipHeight }}
            />
          ))}
          {focused && selectedAppId !== focused.app_id && (
            <span
              className="shelf-name-tag"
              style={{
                left: focusPlace.column * g.column + 0.41 * g.caseWidth,
                top: g.lipTop(focusPlace.shelf) + 0.22 * g.lipHeight,
                height: 0.56 * g.lipHeight,
                fontSize: 0.36 * g.lipHeight,
              }}
            >
              {focused.name}
            </span>
          )}
        </div>
        {games.length === 0 && <p className="theme-empty">{shelfText.empty}</p>}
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
