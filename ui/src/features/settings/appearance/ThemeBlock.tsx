/** The "Theme" block: accent swatches, the custom background and its overlay darkness. */
import { useRef, useState } from 'react';
import { ACCENTS } from '../../../appearance/palettes';
import { errorText } from '../../../platform/ipc';
import { dialog } from '../../../platform/plugins';
import { useWriteSetting } from '../../../data/settings/writer';
import { backgroundErrorFallback, backgroundErrorTexts, settingsText, settingsTextFor } from '../../../texts/settings';
import { Block, Note } from '../../../components/formParts';
import { useClearBackground, useSetCustomBackground, useSettingsQuery } from '../../../data/settings/queries';

export const IMAGE_FILTER = { name: settingsText.imagesFilter, extensions: ['png', 'jpg', 'jpeg', 'webp'] };

export function backgroundErrorText(code: string): string {
  return backgroundErrorTexts[code] ?? backgroundErrorFallback;
}

function Swatches({ accent }: { accent: string }) {
  const write = useWriteSetting('theme_accent');
  return (
    <div className="swatches">
      {ACCENTS.map((a) => (
        <button
          key={a.value}
          type="button"
          className="swatch"
          aria-pressed={a.value === accent}
          disabled={write.isPending}
          onClick={() => write.write(a.value)}
        >
          <span
            className="swatch-face"
            style={{ background: `linear-gradient(to bottom, ${a.canvasTop}, ${a.canvasBottom})` }}
          />
          {a.label}
        </button>
      ))}
    </div>
  );
}

/** Writes only values that differ from the last one written: each write is a synchronous store on the GUI thread. */
function DarknessSlider({ opacity }: { opacity: number }) {
  const write = useWriteSetting('theme_background_overlay_opacity');
  const lastWritten = useRef(String(opacity));
  return (
    <label className="slider-row">
      <span>{settingsTextFor.overlayDarkness(Math.round(opacity * 100))}</span>
      <input
        type="range"
        min="0"
        max="0.7"
        step="0.05"
        aria-label={settingsText.overlayDarknessLabel}
        value={opacity}
        onChange={(e) => {
          const value = e.target.value;
          if (value === lastWritten.current) return;
          lastWritten.current = value;
          write.write(Number(value));
        }}
      />
    </label>
  );
}

export function ThemeBlock() {
  const settings = useSettingsQuery().data;
  const setCustom = useSetCustomBackground();
  const clear = useClearBackground();
  const [error, setError] = useState<string | null>(null);
  const custom = (settings?.theme_background ?? 'default').startsWith('custom:');

  const upload = async () => {
    setError(null);
    let path: string | null;
    try {
      path = await dialog.open({ multiple: false, directory: false, filters: [IMAGE_FILTER] });
    } catch {
      return;
    }
    if (path === null) return;
    setCustom.mutate(path, { onError: (e) => setError(backgroundErrorText(errorText(e))) });
  };

  return (
    <Block title={settingsText.themeTitle}>
      <p className="muted">{settingsText.themeText}</p>
      <Swatches accent={settings?.theme_accent ?? 'sky'} />
      <hr />
      <h4>{settingsText.customBackground}</h4>
      <p className="muted">{settingsText.customBackgroundText}</p>
      <div className="row">
        <button type="button" className="btn-secondary" disabled={setCustom.isPending} onClick={() => void upload()}>
          {custom ? settingsText.replaceImage : settingsText.uploadImage}
        </button>
        {custom && (
          <button type="button" className="btn-secondary" disabled={clear.isPending} onClick={() => clear.mutate()}>
            {settingsText.useGradient}
          </button>
        )}
      </div>
      {error !== null && <Note tone="rose">{error}</Note>}
      {custom && <DarknessSlider opacity={settings?.theme_background_overlay_opacity ?? 0.25} />}
    </Block>
  );
}
