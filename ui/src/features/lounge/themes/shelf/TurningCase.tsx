/** The shelf's case in the details screen, spinning about its centre; the triggers speed, slow or reverse it. */
import { useEffect, useRef, useState } from 'react';
import { heroArt } from '../../../../data/library/games';
import type { ArtRecord, GameEntry } from '../../../../data/library/types';
import { triggers } from '../../../../input/triggers';
import { prefersReducedMotion } from '../common';
import { useMeasuredSize } from '../../../../components/useMeasuredSize';
import { GameCaseBox } from './GameCaseBox';
import { baseSpeed, spinStep, type Spin } from './spin';

const WIDTH_FALLBACK = { width: 360, height: 540 };

export interface TurningCaseProps {
  game: GameEntry;
  art: ArtRecord | undefined;
  facts: ReadonlyArray<readonly [string, string]>;
}

/** Runs the spin on animation frames while mounted; writes the angle straight to the element's style. */
function useSpin(target: React.RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const base = baseSpeed(prefersReducedMotion());
    let spin: Spin = { angle: 0, speed: base };
    let last: number | null = null;
    let frame = requestAnimationFrame(function step(now) {
      const dt = last === null ? 0 : (now - last) / 1000;
      last = now;
      const { left, right } = triggers();
      spin = spinStep(spin, dt, left, right, base);
      if (target.current) target.current.style.transform = `rotateY(${spin.angle}deg)`;
      frame = requestAnimationFrame(step);
    });
    return () => cancelAnimationFrame(frame);
  }, [target]);
}

export function TurningCase({ game, art, facts }: TurningCaseProps) {
  const frame = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const width = useMeasuredSize(frame, WIDTH_FALLBACK).width;
  const [heroFailed, setHeroFailed] = useState(false);
  useSpin(body);
  return (
    <div className="turning-case" ref={frame}>
      <div className="turning-body" ref={body}>
        <div className="turning-front">
          <GameCaseBox game={game} art={art} highlight={null} pose="free" width={width} />
        </div>
        <div className="turning-back">
          <div className="turning-back-spine" />
          {!heroFailed && (
            <img className="turning-hero" src={heroArt(game.app_id, art)} alt="" onError={() => setHeroFailed(true)} />
          )}
          <h3>{game.name}</h3>
          <dl>
            {facts.map(([label, value]) => (
              <div key={label}>
                <dt>{label}</dt>
                <dd>{value}</dd>
              </div>
            ))}
          </dl>
          <span className="turning-barcode" />
        </div>
      </div>
    </div>
  );
}
