/**
 * The theme used while no game runs. The edited theme starts as the stored one and follows it whenever
 * the stored value changes; "Save" shows while the two differ and writes the edited one (none included).
 */
import { useEffect, useState } from 'react';
import type { Theme } from '../../../data/lighting/types';
import { useWriteSetting } from '../../../data/settings/writer';
import { lightingText } from '../../../texts/lighting';
import { ThemeEditor, asTheme, FALLBACK_THEME, themeText } from '../../lighting';
import { CheckRow } from '../../../components/formParts';

export function DefaultThemeBlock({ stored: storedValue }: { stored: Theme | null }) {
  const stored = asTheme(storedValue);
  const storedText = themeText(stored);
  const [edited, setEdited] = useState<Theme | null>(stored);
  const write = useWriteSetting('lighting_default_theme');

  useEffect(() => {
    setEdited(asTheme(storedValue));
    // The text stands for the value: a new record holding the same theme is no change.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [storedText]);

  return (
    <section className="settings-block">
      <CheckRow
        label={lightingText.defaultTheme}
        hint={lightingText.defaultThemeHint}
        checked={edited !== null}
        disabled={false}
        onChange={(on) => setEdited(on ? (stored ?? FALLBACK_THEME) : null)}
      />
      {edited !== null && <ThemeEditor theme={edited} onChange={setEdited} />}
      {themeText(edited) !== storedText && (
        <div>
          <button type="button" className="btn-primary" onClick={() => write.write(edited)}>
            {lightingText.save}
          </button>
        </div>
      )}
    </section>
  );
}
