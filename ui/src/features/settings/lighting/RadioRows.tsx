/** Mutually exclusive choices as radio buttons, each with its hint under the label. */
export function RadioRows<V extends string>({
  name,
  label,
  options,
  value,
  onChange,
}: {
  name: string;
  label: string;
  options: ReadonlyArray<{ value: V; label: string; hint: string }>;
  value: string;
  onChange: (value: V) => void;
}) {
  return (
    <div className="sub-block" role="radiogroup" aria-label={label}>
      {options.map((option) => (
        <label key={option.value} className="check-row">
          <input
            type="radio"
            name={name}
            value={option.value}
            checked={option.value === value}
            onChange={() => onChange(option.value)}
          />
          <span>
            <span>{option.label}</span>
            <span className="hint">{option.hint}</span>
          </span>
        </label>
      ))}
    </div>
  );
}
