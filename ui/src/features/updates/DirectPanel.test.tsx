import { fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { keys } from '../../data/keys';
import { removeFakeBridge, type Scenario } from '../../testing/fakeBridge';
import { flush } from '../../testing/frame';
import { freshPage, renderPage } from '../../testing/render';
import { steamUpdate } from '../../testing/builders';
import { UpdatesOverlay } from './UpdatesOverlay';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

async function overlay(scenario: Partial<Scenario>) {
  const page = freshPage({ installed: [steamUpdate(10, 'Alpha')], ...scenario });
  const onClose = vi.fn();
  renderPage(<UpdatesOverlay onClose={onClose} />, page.client);
  await flush(10);
  return { fake: page.fake, client: page.client, onClose };
}

const on = { enabled: true, marker: true, connected: false, steamRunning: true };

describe('direct-updates panel', () => {
  it('is hidden until the status answers', async () => {
    const page = freshPage({ installed: [steamUpdate(10, 'Alpha')] });
    page.fake.hold('steam_direct_status');
    renderPage(<UpdatesOverlay onClose={() => {}} />, page.client);
    await flush(10);
    expect(screen.queryByText('Start Steam updates from here')).toBeNull();
    expect(screen.getByRole('button', { name: 'Open in Steam Alpha' })).toBeInTheDocument();
    page.fake.release('steam_direct_status');
    await flush(10);
    expect(screen.getByText('Start Steam updates from here')).toBeInTheDocument();
  });

  it('turns direct updates on, disabled while the call runs, then reads the status and marks the settings stale', async () => {
    const { fake, client } = await overlay({});
    client.setQueryData(keys.settings, fake.state.settings);
    expect(screen.getByText(/any program on this computer can use that port to control Steam\.$/)).toBeInTheDocument();
    fake.hold('steam_direct_set');
    const before = { status: fake.callsOf('steam_direct_status').length };
    fireEvent.click(screen.getByRole('button', { name: 'Turn on' }));
    await flush(0);
    expect(screen.getByRole('button', { name: 'Turn on' })).toBeDisabled();
    fake.release('steam_direct_set');
    await flush(10);
    expect(fake.callsOf('steam_direct_set').map((c) => c.args)).toEqual([{ enabled: true }]);
    expect(fake.callsOf('steam_direct_status').length).toBe(before.status + 1);
    expect(fake.state.settings.steam_direct_updates).toBe(true);
    expect(client.getQueryState(keys.settings)?.isInvalidated).toBe(true);
    expect(screen.getByText('Start Steam to use direct updates.')).toBeInTheDocument();
  });

  it.each([
    ['connected', { ...on, connected: true }, 'Direct Steam updates: connected', false],
    ['on, Steam running', on, 'Restart Steam to finish turning on direct updates.', true],
    ['on, Steam not running', { ...on, steamRunning: false }, 'Start Steam to use direct updates.', false],
  ])('status line when %s', async (_c, status, line, restartOffered) => {
    await overlay({ directStatus: [status] });
    expect(screen.getByText(line)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Restart Steam' }) !== null).toBe(restartOffered);
    expect(screen.getByRole('button', { name: 'Turn off' })).toBeInTheDocument();
  });

  it('restarts Steam only from the confirmation', async () => {
    const { fake } = await overlay({ directStatus: [on] });
    fireEvent.click(screen.getByRole('button', { name: 'Restart Steam' }));
    const dialog = screen.getByRole('dialog', { name: 'Restart Steam?' });
    expect(dialog).toHaveTextContent(
      'Restarting Steam stops any downloads in progress and closes running Steam games.',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(fake.callsOf('steam_restart')).toHaveLength(0);

    fake.hold('steam_restart');
    fireEvent.click(screen.getByRole('button', { name: 'Restart Steam' }));
    fireEvent.click(screen.getByRole('dialog').querySelector('.btn-primary')!);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Restarting Steam…' })).toBeDisabled();
    const statusCalls = fake.callsOf('steam_direct_status').length;
    fake.release('steam_restart');
    await flush(10);
    expect(fake.callsOf('steam_restart')).toHaveLength(1);
    expect(fake.callsOf('steam_direct_status').length).toBe(statusCalls + 1);
  });

  it('Escape in the confirmation closes only the confirmation; outside it closes the overlay', async () => {
    const { onClose } = await overlay({ directStatus: [on] });
    fireEvent.click(screen.getByRole('button', { name: 'Restart Steam' }));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('shows the failure of the last change, the debug setting before the restart', async () => {
    const { fake } = await overlay({ directStatus: [on] });
    fake.fail('steam_restart', 'steam_io_error');
    fireEvent.click(screen.getByRole('button', { name: 'Restart Steam' }));
    fireEvent.click(screen.getByRole('dialog').querySelector('.btn-primary')!);
    await flush(10);
    expect(screen.getByText("Couldn't restart Steam.")).toBeInTheDocument();

    fake.fail('steam_direct_set', 'steam_io_error');
    fireEvent.click(screen.getByRole('button', { name: 'Turn off' }));
    await flush(10);
    expect(screen.getByText("Couldn't change Steam's debug setting.")).toBeInTheDocument();
    expect(screen.queryByText("Couldn't restart Steam.")).toBeNull();
  });
});
