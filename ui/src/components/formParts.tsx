/** The building blocks every settings section shares: the block panel, a checkbox row, a switch and the tip. */
import { useId, useState, type ReactNode } from 'react';
import { settingsText } from '../texts/settings';
import { InfoIcon } from './icons';

export function Block({ title, extra, children }: { title: string; extra?: ReactNode; children: ReactNode }) {
  const id = useId();
  return (
    <section className="settings-block" aria-labelledby={id}>
      <h3 id={id} className="block-title">
        {title}
        {extra}
      </h3>
      {children}
    </section>
  );
}

/** A small circular button whose text shows above it while hovered or focused. */
export function InfoTip({ label = settingsText.moreInformation, text }: { label?: string; text: string }) {
  const [shown, setShown] = useState(false);
  const id = useId();
  return (
    <span className="info-tip">
      <button
        type="button"
        className="info-button"
        aria-label={label}
        aria-describedby={shown ? id : undefined}
        onMouseEnter={() => setShown(true)}
        onMouseLeave={() => setShown(false)}
        onFocus={() => setShown(true)}
        onBlur={() => setShown(false)}
      >
        <InfoIcon />
      </button>
      {shown && (
        <span id={id} role="tooltip" className="tip-box">
          {text}
        </span>
      )}
    </span>
  );
}

export function CheckRow({
  label,
  dimmed,
  hint,
  checked,
  disabled,
  onChange,
}: {
  label: string;
  dimmed?: string;
  hint?: string;
  checked: boolean;
  disabled: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <label className="check-row">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>
        <span>
          {label}
          {dimmed && <span className="dim">{dimmed}</span>}
        </span>
        {hint && <span className="hint">{hint}</span>}
      </span>
    </label>
  );
}

/** A row of mutually exclusive choices, announced as a radio group of the given name. */
export function Switch<V extends string>({
  label,
  options,
  value,
  onChange,
}: {
  label: string;
  options: ReadonlyArray<{ value: V; label: string; tip?: string; icon?: ReactNode }>;
  value: V;
  onChange: (value: V) => void;
}) {
  return (
    <div className="switch" role="radiogroup" aria-label={label}>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          role="radio"
          title={option.tip}
          aria-checked={option.value === value}
          onClick={() => {
            if (option.value !== value) onChange(option.value);
          }}
        >
          {option.icon}
          {option.label}
        </button>
      ))}
    </div>
  );
}

/** A line in a status colour; texts from outside stay plain text. */
export function Note({ tone, children }: { tone: 'amber' | 'rose' | 'green'; children: ReactNode }) {
  return (
    <p className={`note ${tone}`} role={tone === 'green' ? 'status' : 'alert'}>
      {children}
    </p>
  );
}
