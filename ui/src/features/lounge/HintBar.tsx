/** The hint bar along a screen's bottom, and the clock of the theme headers. */
import { memo, useEffect, useState } from 'react';
import { Glyph, type LogicalButton } from '../../input/glyphs';
import { useStore } from '../../data/state/store';
import { loungeText } from '../../texts/lounge';
import { loungeStore } from '../../data/state/lounge';

export interface Hint {
  button: LogicalButton;
  label?: string;
  keyName: string;
}

export function HintBar({ hints }: { hints: readonly Hint[] }) {
  const family = useStore(loungeStore, (s) => s.padFamily);
  return (
    <div className="lounge-hints">
      {hints.map((hint) => (
        <span key={hint.button} className="lounge-hint" title={`${loungeText.keyboardPrefix}${hint.keyName}`}>
          <Glyph family={family} button={hint.button} />
          {hint.label !== undefined && <span>{hint.label}</span>}
        </span>
      ))}
    </div>
  );
}

const CLOCK_REFRESH_MS = 15_000;

export function clockText(now: Date, withDate: boolean): string {
  const time = now.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
  if (!withDate) return time;
  return `${now.toLocaleDateString(undefined, { month: 'numeric', day: 'numeric' })}  ${time}`;
}

/** Memoised: the time text takes a locale formatter, and the themes around it render on every focus step. */
export const Clock = memo(function Clock({ withDate = false }: { withDate?: boolean }) {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), CLOCK_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  return <span className="lounge-clock">{clockText(now, withDate)}</span>;
});
