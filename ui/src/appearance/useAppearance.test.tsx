import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { keys } from '../data/keys';
import { removeFakeBridge } from '../testing/fakeBridge';
import { freshPage, renderHookIn } from '../testing/render';
import { defaultSettings } from '../testing/settingsDefaults';
import { useAppearance } from './useAppearance';

afterEach(() => {
  removeFakeBridge();
  const root = document.documentElement;
  root.removeAttribute('data-theme');
  root.removeAttribute('data-custom-bg');
  root.removeAttribute('style');
});

describe('appearance', () => {
  it('applies accent, custom background and darkness, and removes them again', async () => {
    const page = freshPage({
      settings: { ...defaultSettings(), theme_accent: 'rose', theme_background_overlay_opacity: 0.4 },
      backgroundPath: '/data/backgrounds/a b.png',
    });
    const root = document.documentElement;
    renderHookIn(useAppearance, page.client);
    await waitFor(() => expect(root.getAttribute('data-theme')).toBe('rose'));
    await waitFor(() => expect(root.hasAttribute('data-custom-bg')).toBe(true));
    expect(root.style.getPropertyValue('--background-image-url')).toBe(
      'url("asset://localhost/%2Fdata%2Fbackgrounds%2Fa%20b.png")',
    );
    expect(root.style.getPropertyValue('--background-overlay-opacity')).toBe('0.4');

    act(() => {
      page.client.setQueryData(keys.settings, { ...defaultSettings() });
      page.client.setQueryData(keys.backgroundUrl, null);
    });
    await waitFor(() => expect(root.hasAttribute('data-theme')).toBe(false));
    expect(root.hasAttribute('data-custom-bg')).toBe(false);
    expect(root.style.getPropertyValue('--background-image-url')).toBe('');
    expect(root.style.getPropertyValue('--background-overlay-opacity')).toBe('0.25');
  });
});
