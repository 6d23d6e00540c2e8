import { fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { removeFakeBridge } from '../../../testing/fakeBridge';
import { flush } from '../../../testing/frame';
import { freshPage, renderPage } from '../../../testing/render';
import { defaultSettings } from '../../../testing/settingsDefaults';
import { resetSounds } from '../../../sound/playback';
import { withFakeAudio } from '../../../testing/fakeAudio';
import { LoungeBlock } from './LoungeBlock';
import { ThemeBlock } from './ThemeBlock';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

async function showTheme(theme_background = 'default', dialogResult: string | null = '/home/ada/Pictures/dusk.webp') {
  const page = freshPage({ settings: { ...defaultSettings(), theme_background }, dialogResult });
  renderPage(<ThemeBlock />, page.client);
  await flush(10);
  return page.fake;
}

const settingWrites = (fake: Awaited<ReturnType<typeof showTheme>>, key: string) =>
  fake
    .callsOf('settings_set')
    .filter((c) => c.args.key === key)
    .map((c) => c.args.value);

describe('custom background', () => {
  it('uploads a chosen image, then offers replace, the gradient and the darkness slider', async () => {
    const fake = await showTheme();
    expect(screen.queryByRole('button', { name: 'Use gradient' })).toBeNull();
    expect(screen.queryByRole('slider')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Upload image' }));
    await flush(10);
    expect(fake.callsOf('plugin:dialog|open').map((c) => c.args)).toEqual([
      {
        options: {
          multiple: false,
          directory: false,
          filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }],
        },
      },
    ]);
    expect(fake.callsOf('theme_background_set_custom').map((c) => c.args)).toEqual([
      { path: '/home/ada/Pictures/dusk.webp' },
    ]);
    expect(screen.getByRole('button', { name: 'Replace image' })).toBeInTheDocument();
    expect(screen.getByRole('slider', { name: 'Background overlay darkness' })).toBeInTheDocument();
    expect(screen.getByText('Overlay darkness (25%)')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Use gradient' }));
    await flush(10);
    expect(fake.callsOf('theme_background_clear')).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Upload image' })).toBeInTheDocument();
  });

  it('a cancelled chooser does nothing', async () => {
    const fake = await showTheme('default', null);
    fireEvent.click(screen.getByRole('button', { name: 'Upload image' }));
    await flush(10);
    expect(fake.callsOf('theme_background_set_custom')).toHaveLength(0);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a refused image shows its text and keeps the previous background; the next try clears it', async () => {
    const fake = await showTheme('custom:old.png');
    fake.fail('theme_background_set_custom', 'background_too_large');
    fireEvent.click(screen.getByRole('button', { name: 'Replace image' }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent('Image must be 50 MB or smaller.');
    expect(fake.state.settings.theme_background).toBe('custom:old.png');
    expect(screen.getByRole('button', { name: 'Replace image' })).toBeEnabled();
    fake.state.dialogResult = null;
    fireEvent.click(screen.getByRole('button', { name: 'Replace image' }));
    await flush(10);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('the darkness slider writes the input\'s own text ("0.35", never step arithmetic)', async () => {
    const fake = await showTheme('custom:old.png');
    const slider = screen.getByRole('slider', { name: 'Background overlay darkness' });
    fireEvent.change(slider, { target: { value: '0.35' } });
    await flush(10);
    expect(screen.getByText('Overlay darkness (35%)')).toBeInTheDocument();
    fireEvent.change(slider, { target: { value: '0.35' } });
    fireEvent.change(slider, { target: { value: '0.7' } });
    await flush(10);
    expect(settingWrites(fake, 'theme_background_overlay_opacity')).toEqual(['0.35', '0.7']);
    expect(fake.state.settings.theme_background_overlay_opacity).toBe(0.7);
  });
});

describe('accent swatches', () => {
  it('writes the chosen accent and marks it', async () => {
    const fake = await showTheme();
    expect(screen.getByRole('button', { name: 'Sky' })).toHaveAttribute('aria-pressed', 'true');
    fireEvent.click(screen.getByRole('button', { name: 'Violet' }));
    await flush(10);
    expect(settingWrites(fake, 'theme_accent')).toEqual(['violet']);
    expect(screen.getByRole('button', { name: 'Violet' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('button', { name: 'Sky' })).toHaveAttribute('aria-pressed', 'false');
  });
});

describe('Lounge sound style', () => {
  afterEach(() => resetSounds());

  it.each([
    ['60', 'glass', 1, 0.6],
    ['100', 'air', 1, 1],
    ['0', 'glass', 0, null],
  ])('at volume %s, choosing %s writes it and plays %i preview', async (volume, set, played, gain) => {
    const audio = withFakeAudio();
    const page = freshPage({
      settings: { ...defaultSettings(), big_screen_sound_volume: volume, big_screen_sound_set: 'wood' },
    });
    renderPage(<LoungeBlock />, page.client);
    await flush(10);
    fireEvent.click(
      within(screen.getByRole('radiogroup', { name: 'Lounge sound style' })).getByRole('radio', {
        name: new RegExp(set, 'i'),
      }),
    );
    await flush(10);
    expect(settingWrites(page.fake, 'big_screen_sound_set')).toEqual([set]);
    expect(audio.started).toBe(played);
    if (gain !== null) expect(audio.gainNode.gain.value).toBe(gain);
    // The buffers are the chosen set's: five sounds rendered once.
    expect(audio.buffers).toBe(played === 0 ? 0 : 5);
  });
});
