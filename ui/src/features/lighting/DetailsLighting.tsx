/**
 * The lighting section of the game details: a summary of the theme the game shows (its own, the auto
 * theme from its art, the default or the built-in one) and the editor for its own theme. Opened with the
 * lighting flag, the editor opens by itself once the theme has answered and the palette is not loading.
 */
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Theme } from '../../data/lighting/types';
import { useAutoPaletteQuery, useLightingThemeQuery, useSetGameTheme } from '../../data/lighting/queries';
import { effectOptions, lightingText } from '../../texts/lighting';
import { Note } from '../../components/formParts';
import { useSettingsQuery } from '../../data/settings/queries';
import { ThemeEditor } from './ThemeEditor';
import { asTheme, autoTheme, effectiveTheme, summaryOf, type Summary } from './themeModel';
import './lighting.css';

function Dots({ colors }: { colors: readonly string[] }) {
  return (
    <>
      {colors.map((color, i) => (
        <span key={`${color}-${i}`} className="colour-dot" data-colour={color} style={{ background: color }} />
      ))}
    </>
  );
}

function SummaryLine({ summary }: { summary: Summary }) {
  switch (summary.kind) {
    case 'own':
      return (
        <span className="lighting-summary">
          {effectOptions.find((e) => e.value === summary.theme.effect)?.label ?? summary.theme.effect}{' '}
          <Dots colors={summary.theme.colors} />
        </span>
      );
    case 'loading':
      return <span className="lighting-summary">{lightingText.findingColours}</span>;
    case 'auto':
      return (
        <span className="lighting-summary">
          {lightingText.autoFromArt}
          <Dots colors={summary.theme.colors} />
        </span>
      );
    case 'default':
      return <span className="lighting-summary">{lightingText.usesDefault}</span>;
    case 'none':
      return <span className="lighting-summary">{lightingText.noTheme}</span>;
  }
}

export function DetailsLighting({ appId, startWithEditor }: { appId: number; startWithEditor: boolean }) {
  const settings = useSettingsQuery().data;
  const own = useLightingThemeQuery(appId);
  const paletteWanted = settings?.lighting_enabled === true && own.isSuccess && own.data === null;
  const palette = useAutoPaletteQuery(appId, { enabled: paletteWanted });
  const paletteLoading = paletteWanted && palette.isPending;
  const ownTheme = own.data ?? null;
  const defaultText = settings?.lighting_default_theme;
  const themes = useMemo(
    () => ({ own: ownTheme, auto: autoTheme(palette.data), defaultTheme: asTheme(defaultText) }),
    [ownTheme, palette.data, defaultText],
  );
  const [editing, setEditing] = useState<Theme | null>(null);
  const save = useSetGameTheme(appId);

  const opened = useRef(false);
  const readyToOpen = startWithEditor && own.isSuccess && !paletteLoading;
  useEffect(() => {
    if (!readyToOpen || opened.current) return;
    opened.current = true;
    setEditing(effectiveTheme(themes));
  }, [readyToOpen, themes]);

  const store = (theme: Theme | null) => save.mutate(theme, { onSuccess: () => setEditing(null) });
  const close = () => {
    save.reset();
    setEditing(null);
  };

  return (
    <section className="details-section lighting-details" aria-label={lightingText.detailsCaption}>
      <h3>{lightingText.detailsCaption}</h3>
      <div className="row wrap">
        <SummaryLine summary={summaryOf(themes, paletteLoading)} />
        <button type="button" className="btn-secondary" onClick={() => setEditing(effectiveTheme(themes))}>
          {lightingText.edit}
        </button>
      </div>
      {editing !== null && (
        <>
          <ThemeEditor theme={editing} onChange={setEditing} />
          <div className="row wrap">
            <button type="button" className="btn-primary" disabled={save.isPending} onClick={() => store(editing)}>
              {lightingText.save}
            </button>
            <button type="button" className="btn-secondary" onClick={close}>
              {lightingText.cancel}
            </button>
            {themes.own !== null && (
              <button type="button" className="btn-secondary" disabled={save.isPending} onClick={() => store(null)}>
                {lightingText.useAuto}
              </button>
            )}
          </div>
          {save.isError && <Note tone="rose">{lightingText.themeSaveFailed}</Note>}
        </>
      )}
    </section>
  );
}
