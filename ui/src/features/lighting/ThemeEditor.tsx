/**
 * Edits one theme for its user (the default theme, a game's theme): effect, vividness for sync, the
 * wallpaper colours for wallpaper, up to three colours, brightness and a ten-second preview, with the
 * sources' problems under it. Every change goes to the user's onChange; nothing is stored here.
 */
import type { Theme, Vividness } from '../../data/lighting/types';
import { useLightingStatusQuery, usePreviewTheme, useWallpaperColorsQuery } from '../../data/lighting/queries';
import { effectOptions, lightingText, lightingTextFor, vividnessOptions } from '../../texts/lighting';
import { Switch } from '../../components/formParts';
import { problemText, sourceLabel } from './sourcesModel';
import {
  MAX_COLOURS,
  slotLabel,
  withAddedColour,
  withColour,
  withEffect,
  withoutColour,
  withVividness,
} from './themeModel';
import './lighting.css';

const USE_SETTING = 'setting';
const vividnessChoices = [{ value: USE_SETTING, label: lightingText.useSetting }, ...vividnessOptions] as const;

function WallpaperColours() {
  const colours = useWallpaperColorsQuery(true).data;
  if (colours === undefined) return null;
  if (colours.length === 0) return <p className="muted">{lightingText.noWallpaperColour}</p>;
  return (
    <div className="wallpaper-colours">
      <span>{lightingText.wallpaperColours}</span>
      {colours.map((color, i) => (
        <span
          key={`${color}-${i}`}
          role="img"
          className={i === 0 ? 'colour-swatch shown' : 'colour-swatch'}
          aria-label={i === 0 ? lightingTextFor.shownSwatch(color) : color}
          title={i === 0 ? lightingTextFor.shownSwatch(color) : color}
          style={{ background: color }}
        />
      ))}
    </div>
  );
}

function Colours({ theme, onChange }: { theme: Theme; onChange: (theme: Theme) => void }) {
  return (
    <div className="colour-slots">
      {theme.colors.map((color, i) => (
        <div key={i} className="colour-slot">
          <input
            type="color"
            value={color}
            aria-label={lightingTextFor.slotColourLabel(slotLabel(i))}
            onChange={(e) => onChange(withColour(theme, i, e.target.value))}
          />
          <span className="colour-slot-label">{slotLabel(i)}</span>
          {i > 0 && (
            <button
              type="button"
              className="btn-secondary small"
              title={lightingText.removeColourTip}
              aria-label={lightingTextFor.removeSlotLabel(slotLabel(i))}
              onClick={() => onChange(withoutColour(theme, i))}
            >
              ×
            </button>
          )}
        </div>
      ))}
      {theme.colors.length < MAX_COLOURS && (
        <button type="button" className="btn-secondary" onClick={() => onChange(withAddedColour(theme))}>
          {lightingText.addColour}
        </button>
      )}
    </div>
  );
}

/** The problems of the lighting status, polled while the editor shows. */
function Problems() {
  const problems = useLightingStatusQuery(true).data?.problems ?? [];
  return (
    <>
      {problems.map((p) => (
        <p key={`${p.source}-${p.reason}`} role="alert" className="note amber">
          <strong>{sourceLabel(p.source)}:</strong> {problemText(p.reason)}
        </p>
      ))}
    </>
  );
}

export function ThemeEditor({ theme, onChange }: { theme: Theme; onChange: (theme: Theme) => void }) {
  const preview = usePreviewTheme();
  return (
    <div className="theme-editor">
      <Switch
        label={lightingText.effectLabel}
        options={effectOptions}
        value={theme.effect}
        onChange={(effect) => onChange(withEffect(theme, effect))}
      />
      {theme.effect === 'sync' && (
        <>
          <p className="muted">{lightingText.syncEffectText}</p>
          <Switch
            label={lightingText.vividnessLabel}
            options={vividnessChoices}
            value={theme.vividness ?? USE_SETTING}
            onChange={(v) => onChange(withVividness(theme, v === USE_SETTING ? null : (v as Vividness)))}
          />
        </>
      )}
      {theme.effect === 'wallpaper' && (
        <>
          <p className="muted">{lightingText.wallpaperEffectText}</p>
          <WallpaperColours />
        </>
      )}
      <Colours theme={theme} onChange={onChange} />
      <label className="slider-row">
        <span>{lightingText.brightness}</span>
        <span className="row">
          <input
            type="range"
            min={0}
            max={100}
            value={theme.brightness}
            aria-label={lightingText.brightness}
            onChange={(e) => onChange({ ...theme, brightness: Number(e.target.value) })}
          />
          <span className="tabular">{theme.brightness}%</span>
        </span>
      </label>
      <div>
        <button
          type="button"
          className="btn-secondary"
          disabled={preview.isPending}
          onClick={() => preview.mutate(theme, { onError: () => {} })}
        >
          {lightingText.preview}
        </button>
      </div>
      <Problems />
    </div>
  );
}
