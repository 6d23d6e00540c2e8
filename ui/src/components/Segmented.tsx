import type { ReactNode } from 'react';

/** A small upper-case caption and a row of buttons, the active one highlighted. */
export function Segmented<T extends string>({
  caption,
  value,
  options,
  onChange,
}: {
  caption: string;
  value: T;
  options: ReadonlyArray<{ value: T; label: string; icon?: ReactNode }>;
  onChange: (value: T) => void;
}) {
  return (
    <div className="segmented" role="group" aria-label={caption}>
      <span className="caption" aria-hidden="true">
        {caption}
      </span>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          aria-pressed={option.value === value}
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
