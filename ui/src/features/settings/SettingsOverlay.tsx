/**
 * The Settings overlay: a sticky title with its close button, the section list and the chosen section. It
 * opens on Account each time (the frame mounts it afresh), and Escape anywhere in the document closes it.
 */
import { useEffect, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { CloseIcon } from '../../components/icons';
import './settings.css';
import { settingsText } from '../../texts/settings';
import { AccountSection } from './account/AccountSection';
import { useHasAccountFeature } from '../../data/account/queries';
import { AppearanceSection } from './appearance/AppearanceSection';
import { ConnectionSection } from './ConnectionSection';
import { LightingSection } from './lighting/LightingSection';
import { AccountIcon, BellIcon, GaugeIcon, LightIcon, PaletteIcon, PhoneIcon, ShieldIcon } from './icons';
import { NotificationsSection } from './NotificationsSection';
import { PrivacySection } from './privacy/PrivacySection';
import { RemoteSection } from './remote/RemoteSection';
import { SECTIONS, sectionToShow, shownSections, type SectionKey } from './sections';

const BODIES: Record<SectionKey, { icon: ReactNode; Body: ComponentType }> = {
  account: { icon: <AccountIcon />, Body: AccountSection },
  appearance: { icon: <PaletteIcon />, Body: AppearanceSection },
  lighting: { icon: <LightIcon />, Body: LightingSection },
  notifications: { icon: <BellIcon />, Body: NotificationsSection },
  connection: { icon: <GaugeIcon />, Body: ConnectionSection },
  remote: { icon: <PhoneIcon />, Body: RemoteSection },
  privacy: { icon: <ShieldIcon />, Body: PrivacySection },
};

function useEscapeToClose(onClose: () => void): void {
  const latest = useRef(onClose);
  latest.current = onClose;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') latest.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);
}

export function SettingsOverlay({ onClose }: { onClose: () => void }) {
  const [chosen, setChosen] = useState<SectionKey>('account');
  const shown = shownSections(useHasAccountFeature('lighting'));
  const current = sectionToShow(chosen, shown);
  useEscapeToClose(onClose);
  const { Body } = BODIES[current];
  return (
    <div className="settings">
      <header className="settings-head">
        <h2>{settingsText.title}</h2>
        <button type="button" className="btn-secondary" aria-label={settingsText.closeLabel} onClick={onClose}>
          <CloseIcon />
          {settingsText.close}
        </button>
      </header>
      <div className="settings-columns">
        <nav
          className="section-list"
          role="tablist"
          aria-orientation="vertical"
          aria-label={settingsText.sectionsLabel}
        >
          {SECTIONS.filter((s) => shown.includes(s.key)).map((s) => (
            <button
              key={s.key}
              type="button"
              role="tab"
              id={`settings-tab-${s.key}`}
              aria-selected={s.key === current}
              onClick={() => setChosen(s.key)}
            >
              {BODIES[s.key].icon}
              {s.label}
            </button>
          ))}
        </nav>
        <div className="section-body" role="tabpanel" aria-labelledby={`settings-tab-${current}`}>
          <Body key={current} />
        </div>
      </div>
    </div>
  );
}
