/**
 * Applies the accent, the custom background and the overlay darkness to the document element. Each part
 * follows its own input; nothing is undone when the caller goes away.
 */
import { useEffect } from 'react';
import { useBackgroundUrlQuery, useSettingsQuery } from '../data/settings/queries';

export function useAppearance(): void {
  const settings = useSettingsQuery();
  const background = useBackgroundUrlQuery();
  const accent = settings.data?.theme_accent;
  const opacity = settings.data?.theme_background_overlay_opacity;
  const url = background.data ?? null;

  useEffect(() => {
    if (accent === undefined) return;
    const root = document.documentElement;
    if (accent === 'sky') root.removeAttribute('data-theme');
    else root.setAttribute('data-theme', accent);
  }, [accent]);

  useEffect(() => {
    const root = document.documentElement;
    if (url) {
      // JSON quoting escapes quotes and backslashes, so the URL cannot end the url() early.
      root.style.setProperty('--background-image-url', `url(${JSON.stringify(url)})`);
      root.setAttribute('data-custom-bg', '');
    } else {
      root.style.removeProperty('--background-image-url');
      root.removeAttribute('data-custom-bg');
    }
  }, [url]);

  useEffect(() => {
    const root = document.documentElement;
    if (typeof opacity === 'number') root.style.setProperty('--background-overlay-opacity', String(opacity));
    else root.style.removeProperty('--background-overlay-opacity');
  }, [opacity]);
}
