// The page's entry, run as the document runs it, with a root whose first render fails.
import { screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { installFakeBridge, removeFakeBridge } from './testing/fakeBridge';

vi.mock('./gates/Root', () => ({
  Root: () => {
    throw new Error('settings record unreadable');
  },
}));

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

it('an error in the first render replaces "Loading…" with the error screen and the error\u2019s text', async () => {
  // React reports the error it caught on the console.
  vi.spyOn(console, 'error').mockImplementation(() => {});
  document.body.innerHTML = '<div id="root"><div class="canvas gate" role="status">Loading\u2026</div></div>';
  installFakeBridge();
  await import('./main');
  const screenShown = await screen.findByRole('alert');
  expect(screenShown).toHaveTextContent('Lumenhaven could not show this window. Restart Lumenhaven to try again.');
  expect(screenShown).toHaveTextContent('settings record unreadable');
  expect(screen.queryByRole('status')).toBeNull();
});
