import { fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { removeFakeBridge } from '../../../testing/fakeBridge';
import { defaultConnectionScript } from '../../../testing/fakeConnection';
import { flush } from '../../../testing/frame';
import { freshPage, renderPage } from '../../../testing/render';
import { defaultSettings } from '../../../testing/settingsDefaults';
import { ConnectionSection } from '../ConnectionSection';
import { PrivacySection } from './PrivacySection';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe('play activity', () => {
  it('saves a changed machine name, trimmed comparison deciding whether Save is usable', async () => {
    const page = freshPage({ settings: { ...defaultSettings(), machine_name: 'Den' } });
    renderPage(<PrivacySection />, page.client);
    await flush(10);
    const field = screen.getByRole('textbox', { name: "This machine's name" });
    expect(field).toHaveValue('Den');
    expect(field).toHaveAttribute('maxLength', '64');
    fireEvent.change(field, { target: { value: '  Den ' } });
    expect(screen.getByRole('button', { name: 'Save' })).toBeDisabled();
    fireEvent.change(field, { target: { value: 'Den 2' } });
    fireEvent.submit(field);
    await flush(10);
    expect(page.fake.callsOf('settings_set').map((c) => c.args)).toEqual([{ key: 'machine_name', value: 'Den 2' }]);
    expect(page.fake.callsOf('play_sync_run')).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Save' })).toBeDisabled();
  });

  it('turning play sync off disables the name form', async () => {
    const page = freshPage();
    renderPage(<PrivacySection />, page.client);
    await flush(10);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Sync play activity across my machines' }));
    await flush(10);
    expect(page.fake.state.settings.play_sync_enabled).toBe(false);
    expect(screen.getByRole('textbox', { name: "This machine's name" })).toBeDisabled();
    expect(screen.getByRole('textbox', { name: "This machine's name" })).toHaveAttribute('placeholder', 'test-machine');
  });
});

describe('sharing switches', () => {
  it('unticking install sizes opts out and disables "Submit now"; error reports write the opposite of the tick', async () => {
    const page = freshPage();
    renderPage(<PrivacySection />, page.client);
    await flush(10);
    fireEvent.click(screen.getByRole('checkbox', { name: /Contribute install-size observations/ }));
    await flush(10);
    expect(page.fake.callsOf('installation_sizes_opt_out').map((c) => c.args)).toEqual([{ optOut: true }]);
    expect(screen.getByRole('button', { name: 'Submit now' })).toBeDisabled();

    fireEvent.click(screen.getByRole('checkbox', { name: /Share error reports/ }));
    await flush(10);
    expect(page.fake.callsOf('settings_set').map((c) => c.args)).toEqual([{ key: 'error_log_opt_out', value: '1' }]);
  });

  it('"Submit now" adds its counts to the footer, the failed count only when above 0', async () => {
    const connection = { ...defaultConnectionScript(), sizesSubmit: { submitted: 3, skipped: 2, failed: 0 } };
    const page = freshPage({ connection });
    renderPage(<PrivacySection />, page.client);
    await flush(10);
    expect(screen.getByText('No submissions yet')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Submit now' }));
    await flush(10);
    expect(screen.getByText('Last submitted just now \u00b7 3 sent, 2 skipped')).toBeInTheDocument();
  });
});

describe('connection speed', () => {
  it('shows the stored test, runs a new one, and reports a failed run by its code', async () => {
    const connection = { ...defaultConnectionScript(), nextMbps: 100.4 };
    const speedLatest = { mbps: 99.96, measured_at: Math.floor(Date.now() / 1000) - 90_000 };
    const page = freshPage({ connection, speedLatest });
    renderPage(<ConnectionSection />, page.client);
    await flush(10);
    expect(screen.getByText('100.0 Mbps')).toBeInTheDocument();
    expect(screen.getByText('Measured 1d ago \u00b7 older than 24h')).toHaveClass('amber');
    fireEvent.click(screen.getByRole('button', { name: 'Test Connection' }));
    await flush(10);
    expect(screen.getByText('100 Mbps')).toBeInTheDocument();
    expect(screen.getByText('Measured just now')).not.toHaveClass('amber');

    page.fake.fail('speed_test_run', 'no_samples');
    fireEvent.click(screen.getByRole('button', { name: 'Test Connection' }));
    await flush(10);
    expect(screen.getByRole('alert')).toHaveTextContent('Test failed: no_samples');
  });

  it('reads "Not measured yet." without a stored test', async () => {
    const page = freshPage();
    renderPage(<ConnectionSection />, page.client);
    expect(screen.getByRole('status', { name: 'Loading last speed test' })).toBeInTheDocument();
    await flush(10);
    expect(screen.getByText('Not measured yet.')).toBeInTheDocument();
  });
});
