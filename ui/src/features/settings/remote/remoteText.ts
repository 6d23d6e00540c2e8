/** Texts of the Remote section built from the program's answers. */
import { platformLabels, settingsText, settingsTextFor, tvSendErrorTexts } from '../../../texts/settings';
import type { RemoteStatus } from '../../../data/remote/types';

/** "No phones connected" or the count, then " · address:port" when the server has an address. */
export function connectedLine(status: Pick<RemoteStatus, 'connected' | 'addresses' | 'port'>): string {
  const phones = status.connected > 0 ? settingsTextFor.phonesConnected(status.connected) : settingsText.noPhones;
  const address = status.addresses[0];
  return address === undefined ? phones : `${phones} \u00b7 ${address}:${status.port ?? ''}`;
}

/** A known platform by its label; any other platform text as it comes. */
export function platformLabel(platform: string): string {
  return platformLabels[platform] ?? platform;
}

export function tvSendErrorText(code: string, name: string): string {
  return tvSendErrorTexts[code] ?? settingsTextFor.sendFailed(name);
}
